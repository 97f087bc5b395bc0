// A stand-in for the platform's utility class: every static method the game calls records its
// name and arguments, so the tests can see exactly what arrived.
package com.Tamberlox.tools;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

public class utils {
    private static final List<String> calls = new ArrayList<>();

    private static void record(String call) { calls.add(call); }

    // The calls so far, one per line, and forgets them.
    public static String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    public static void playAd(boolean show) { record("playAd " + show); }
    public static void prepareFullAd() { record("prepareFullAd"); }
    public static void showFullAd() { record("showFullAd"); }
    public static void showLeaderboards() { record("showLeaderboards"); }
    public static void reportScore(String id, int score) { record("reportScore " + id + " " + score); }
    public static void openURL(String url) {
        record("openURL " + url);
        lastUrl = new WeakReference<>(url);
    }

    // The last link passed to openURL, held weakly: once the caller has let go of the string it
    // made, a collection clears it.
    private static WeakReference<String> lastUrl = new WeakReference<>(null);
    public static boolean lastUrlCollected() {
        for (int i = 0; i < 5 && lastUrl.get() != null; ++i) System.gc();
        return lastUrl.get() == null;
    }
    public static int isZh() { record("isZh"); return 0; }
    public static String getDeviceID() { record("getDeviceID"); return "device-\u00e9-42"; }
    public static void incrementAchievement(String id, int steps) { record("incrementAchievement " + id + " " + steps); }
    public static void unlockAchievement(String id) { record("unlockAchievement " + id); }
    // Throws after recording: the game must not be left with a pending exception.
    public static void showAchievements() {
        record("showAchievements");
        throw new IllegalStateException("no achievements on this phone");
    }
    public static void share(String text) { record("share " + text); }

    // Same names with other signatures: a lookup by name alone would find these.
    public static void playAd(int wrong) { record("WRONG playAd(I)"); }
    public static void reportScore(String id, long wrong) { record("WRONG reportScore(J)"); }
}
