// Starts Debian's Chromium headless for the browser tests and the web benchmarks: found on PATH
// (or at $CHROMIUM), a fresh profile folder, no network traffic of its own.
import puppeteer from "puppeteer-core";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch { /* not here */ }
    }
  }
  throw new Error("no chromium on PATH (scripts/install-web-deps installs it; $CHROMIUM names another)");
}

// A fresh profile folder, removed when the browser closes; or the given one, kept.
export async function launch({ profile: kept } = {}) {
  const profile = kept || fs.mkdtempSync(path.join(os.tmpdir(), "glimmerfold-chromium-"));
  const args = [
    "--disable-gpu", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
    "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--disable-default-apps", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox cannot start as root; the tests' users are not root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir: profile });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    if (!kept) fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}
