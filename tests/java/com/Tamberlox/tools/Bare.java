// A class with none of the platform's methods (every lookup on it fails).
package com.Tamberlox.tools;

public class Bare {
}
