// Loads the game's native library the way the platform side does, then calls its quit function.
public class LoadGameLibrary {
    public static void main(String[] args) {
        System.load(args[0]);
        com.Tamberlox.tools.TamberloxJavaBridge.callFunctionQuit();
        System.out.println("quit returned");
    }
}
