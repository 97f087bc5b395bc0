// The JNI bridge and the native hooks against a real Java VM: what arrives on the Java side, lookups
// that fail, the load hook run by System.load, and Java calling the quit function.
#include <gtest/gtest.h>

#include <jni.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/app/AppDelegate.h"
#include "game/app/NativeHooks.h"
#include "game/base/GameEnv.h"
#include "game/platform/GlobalPlatform.h"
#include "game/platform/JniBridge.h"
#include "game/platform/PlatformConfig.h"
#include "game/state/Profile.h"
#include "tests/support/Harness.h"

#if defined(GF_SANITIZED)
// The Java VM handles its own segmentation faults (null checks, safepoints) and keeps memory the
// leak checker would report; the sanitizer must leave both to it.
extern "C" const char* __asan_default_options() { return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0"; }
#endif

extern char** environ;

namespace gf::test {
namespace {

#if defined(GF_HAVE_JVM)
// The one VM of this process, made on first use and kept to the end.
JavaVM* sharedVm() {
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + GF_JAVA_CLASSES;
        JavaVMOption options[2];
        options[0].optionString = classPath.data();
        options[1].optionString = const_cast<char*>("-Xrs");  // leave the process's signals alone
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* made = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&made, reinterpret_cast<void**>(&env), &args) != JNI_OK) return static_cast<JavaVM*>(nullptr);
        return made;
    }();
    return vm;
}
#else
JavaVM* sharedVm() { return nullptr; }
#endif

class JniTest : public ::testing::Test {
protected:
    void SetUp() override {
        vm = sharedVm();
        if (!vm) GTEST_SKIP() << "no Java VM library was found at build time (install default-jdk-headless)";
        ASSERT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6), JNI_OK);
        takeCalls();
        Profile::resetForTests();
        GlobalPlatform::setBridge(nullptr);
        JniBridge::setJavaVM(nullptr);
    }
    void TearDown() override {
        setLogSink(nullptr);
        JniBridge::setJavaVM(nullptr);
        GlobalPlatform::setBridge(nullptr);
        Profile::resetForTests();
        resetGameEnvForTests();
        appDelegateOwner().reset();
    }

    // What the Java stand-in recorded since the last look, one call per entry.
    std::vector<std::string> takeCalls() {
        jclass cls = env->FindClass("com/Tamberlox/tools/utils");
        EXPECT_NE(cls, nullptr);
        if (!cls) return {};
        jmethodID take = env->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
        auto s = static_cast<jstring>(env->CallStaticObjectMethod(cls, take));
        std::vector<std::string> calls;
        if (s) {
            const char* chars = env->GetStringUTFChars(s, nullptr);
            std::stringstream lines(chars);
            for (std::string line; std::getline(lines, line);) calls.push_back(line);
            env->ReleaseStringUTFChars(s, chars);
            env->DeleteLocalRef(s);
        }
        env->DeleteLocalRef(cls);
        return calls;
    }

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
};

TEST_F(JniTest, EveryOperationArrivesWithItsNameSignatureAndArguments) {
    JniBridge::setJavaVM(vm);
    ASSERT_NE(dynamic_cast<JniBridge*>(&GlobalPlatform::bridge()), nullptr) << "a known VM picks the JNI bridge";

    GlobalPlatform::playAd(false);
    GlobalPlatform::playAd(true);
    GlobalPlatform::prepareFullAd();
    GlobalPlatform::showFullAd();
    GlobalPlatform::showLeaderboards();
    GlobalPlatform::reportScore("board-7", 1234);
    GlobalPlatform::jumpToCommentArea();
    EXPECT_EQ(GlobalPlatform::isZh(), 0);
    EXPECT_EQ(GlobalPlatform::getDeviceID(), "device-\xc3\xa9-42");
    GlobalPlatform::incrementAchievement("ach-1", 5);
    GlobalPlatform::unlockAchievement("ach-2");
    GlobalPlatform::showAchievements();  // throws on the Java side
    EXPECT_FALSE(env->ExceptionCheck()) << "the Java exception was cleared";
    GlobalPlatform::openURL("https://example.org/page");
    GlobalPlatform::openAnotherAppsInThisApp();
    GlobalPlatform::share(3, "ignored");
    GlobalPlatform::showExit();
    GlobalPlatform::sendEmail();
    GlobalPlatform::startLevel(2);

    const std::vector<std::string> expected = {
        "playAd false",
        "playAd true",
        "prepareFullAd",
        "showFullAd",
        "showLeaderboards",
        "reportScore board-7 1234",
        "openURL " + std::string(PlatformConfig::kStoreLink),
        "isZh",
        "getDeviceID",
        "incrementAchievement ach-1 5",
        "unlockAchievement ach-2",
        "showAchievements",
        "openURL https://example.org/page",
        "openURL " + std::string(PlatformConfig::kOtherAppsLink),
        "share " + std::string(PlatformConfig::kShareText),
    };
    EXPECT_EQ(takeCalls(), expected);
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(JniTest, ProfileReportsItsBestScoresToTheJavaSide) {
    JniBridge::setJavaVM(vm);
    Profile::playerData.casualMaxScore = 10;
    Profile::playerData.classicMaxScore = 20;
    Profile::playerData.surviveMaxScore = 30;
    Profile::reportScore();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{
                               "reportScore " + std::string(PlatformConfig::kSurviveLeaderboard) + " 30",
                               "reportScore " + std::string(PlatformConfig::kClassicLeaderboard) + " 20",
                               "reportScore " + std::string(PlatformConfig::kCasualLeaderboard) + " 10",
                           }));
}

TEST_F(JniTest, MissingClassOrMethodsAreSkippedWithoutAPendingException) {
    for (const char* className : {"com/Tamberlox/tools/Bare", "com/Tamberlox/tools/NoSuchClass"}) {
        SCOPED_TRACE(className);
        JniBridge bridge(vm, className);
        GlobalPlatform::setBridge(&bridge);
        GlobalPlatform::playAd(true);
        GlobalPlatform::prepareFullAd();
        GlobalPlatform::showFullAd();
        GlobalPlatform::showLeaderboards();
        GlobalPlatform::reportScore("x", 1);
        GlobalPlatform::jumpToCommentArea();
        EXPECT_EQ(GlobalPlatform::isZh(), 1) << "1 when the lookup fails";
        EXPECT_EQ(GlobalPlatform::getDeviceID(), "");
        GlobalPlatform::incrementAchievement("a", 1);
        GlobalPlatform::unlockAchievement("a");
        GlobalPlatform::showAchievements();
        GlobalPlatform::share(0, "");
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_TRUE(takeCalls().empty());
    }
    // A bridge with no VM at all skips everything too.
    JniBridge none(nullptr);
    none.showLeaderboards();
    EXPECT_EQ(none.isZh(), 1);
}

TEST_F(JniTest, StringsMadeForACallAreReleasedAfterIt) {
    JniBridge::setJavaVM(vm);
    jclass cls = env->FindClass("com/Tamberlox/tools/utils");
    ASSERT_NE(cls, nullptr);
    jmethodID collected = env->GetStaticMethodID(cls, "lastUrlCollected", "()Z");
    ASSERT_NE(collected, nullptr);
    // This thread never returns to Java, so a string reference the bridge kept would keep the
    // string alive for as long as the test runs.
    GlobalPlatform::openURL("https://example.org/released");
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"openURL https://example.org/released"}));
    EXPECT_TRUE(env->CallStaticBooleanMethod(cls, collected));
    env->DeleteLocalRef(cls);
}

TEST_F(JniTest, LoadHookLogsUnderMainAndInstallsANewDelegate) {
    std::vector<std::string> lines;
    setLogSink([&](LogPriority p, const std::string& tag, const std::string& m) {
        if (p == LogPriority::Debug) lines.push_back(tag + "|" + m);
    });
    EXPECT_EQ(JNI_OnLoad(vm, nullptr), JNI_VERSION_1_6);
    EXPECT_EQ(lines, (std::vector<std::string>{"main|JNI_OnLoad"}));
    AppDelegate* first = appDelegateOwner().get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(JniBridge::javaVM(), vm);
    JNI_OnLoad(vm, nullptr);
    EXPECT_NE(appDelegateOwner().get(), nullptr);
    EXPECT_NE(appDelegateOwner().get(), first) << "the previous delegate is replaced";
}

TEST_F(JniTest, JavaCallingQuitEndsTheEngine) {
    jclass bridgeClass = env->FindClass("com/Tamberlox/tools/TamberloxJavaBridge");
    ASSERT_NE(bridgeClass, nullptr);
    // This process is not a library Java loaded, so the native method is bound by hand here; the
    // next test checks that the library's exported name binds by itself.
    JNINativeMethod quit{const_cast<char*>("callFunctionQuit"), const_cast<char*>("()V"),
                         reinterpret_cast<void*>(&Java_com_Tamberlox_tools_TamberloxJavaBridge_callFunctionQuit)};
    ASSERT_EQ(env->RegisterNatives(bridgeClass, &quit, 1), 0);
    jmethodID fromJava = env->GetStaticMethodID(bridgeClass, "quitFromJava", "()V");
    ASSERT_NE(fromJava, nullptr);

    env->CallStaticVoidMethod(bridgeClass, fromJava);  // no engine: nothing happens
    EXPECT_FALSE(env->ExceptionCheck());
    {
        Harness h;
        AppDelegate delegate;
        AppDelegate::fixedSeed = 1;
        ASSERT_TRUE(h.engine.launch(&delegate));
        h.frames(2);
        ASSERT_NE(h.scene(), nullptr);
        env->CallStaticVoidMethod(bridgeClass, fromJava);
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_FALSE(h.engine.isEnded()) << "the engine ends at its next frame";
        h.frames(1);
        EXPECT_TRUE(h.engine.isEnded());
        EXPECT_EQ(h.scene(), nullptr) << "the scenes are torn down";
        AppDelegate::fixedSeed.reset();
    }
    env->DeleteLocalRef(bridgeClass);
}

#if defined(GF_HAVE_JVM)
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(JniTest, JavaLoadingTheGameLibraryRunsTheLoadHookAndFindsTheQuitFunction) {
    // A separate `java`, loading the shared library exactly as the platform side does.
    std::string out = ::testing::TempDir() + "gf-java-out-" + std::to_string(::getpid());
    std::string err = out + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv = {GF_JAVA, "-Xrs", "-cp", GF_JAVA_CLASSES, "LoadGameLibrary", GF_JNI_LIBRARY};
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("GF_LOG_LEVEL=", 0) != 0 && std::string(*e).rfind("LD_PRELOAD=", 0) != 0)
            envs.push_back(*e);
    envs.push_back("GF_LOG_LEVEL=debug");  // the phone's log keeps debug lines
#if defined(GF_SANITIZED)
    envs.push_back(std::string("LD_PRELOAD=") + GF_ASAN_RUNTIME);
    envs.push_back("ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0");
#endif
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::string stdoutText = readFile(out), stderrText = readFile(err);
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << stderrText;
    EXPECT_NE(stderrText.find("D/main: JNI_OnLoad\n"), std::string::npos) << stderrText;
    EXPECT_EQ(stdoutText, "quit returned\n") << "callFunctionQuit was found by its exported name";
}
#endif

}  // namespace
}  // namespace gf::test
