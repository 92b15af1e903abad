// A small DevTools-protocol client for the browser tests: starts the system's Chromium headless and
// speaks to it over --remote-debugging-pipe (JSON messages separated by NUL bytes on fds 3 and 4),
// so the tests need nothing from npm.
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");

// Chromium on the PATH (Debian's chromium), or BLOOMREAP_CHROMIUM.
function findChromium() {
  if (process.env.BLOOMREAP_CHROMIUM) return process.env.BLOOMREAP_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch (e) {}
  }
  return null;
}

class Browser {
  // gpu "none": Chromium without a GPU (--disable-gpu): WebGL still runs on SwiftShader, but the page is
  // composited in software, which reads every WebGL frame back on the main thread. "swiftshader":
  // SwiftShader, Chromium's CPU GPU, stands in for a phone's GPU, compositing included.
  static async launch({ width = 640, height = 1136, gpu = "none" } = {}) {
    const executable = findChromium();
    if (!executable) throw new Error("no chromium on the PATH (apt-get install chromium)");
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "bloomreap-chromium-"));
    const gpuArgs = gpu === "swiftshader" ? ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"] : ["--disable-gpu"];
    const args = ["--headless", ...gpuArgs, "--disable-quic", "--no-first-run", "--no-default-browser-check",
                  // This machine's network is closed: Chromium's own background connections would
                  // be refused, many at a time.
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-features=Translate,MediaRouter", "--mute-audio", "--hide-scrollbars",
                  "--autoplay-policy=no-user-gesture-required",
                  `--window-size=${width},${height}`, `--user-data-dir=${profile}`,
                  "--remote-debugging-pipe", "about:blank"];
    // Chromium refuses to start as root with its sandbox on; nobody else needs it off.
    if (typeof process.getuid === "function" && process.getuid() === 0) args.unshift("--no-sandbox");
    // In a process group of its own, so that closing ends its helper processes too.
    const child = spawn(executable, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"], detached: true });
    child.stderr.on("data", () => {});
    const browser = new Browser(child, profile);
    await browser.attachFirstPage();
    // A phone-shaped viewport of exactly that many CSS pixels (the window's frame takes some of it).
    await browser.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: true });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.console = [];
    let buffer = Buffer.alloc(0);
    child.stdio[4].on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      let end;
      while ((end = buffer.indexOf(0)) >= 0) {
        const message = JSON.parse(buffer.subarray(0, end).toString("utf8"));
        buffer = buffer.subarray(end + 1);
        this.receive(message);
      }
    });
    child.on("exit", () => {
      for (const { reject } of this.waiting.values()) reject(new Error("chromium exited"));
      this.waiting.clear();
    });
  }

  receive(message) {
    if (message.id && this.waiting.has(message.id)) {
      const { resolve, reject, method } = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (message.error) reject(new Error(`${method}: ${message.error.message}`));
      else resolve(message.result);
      return;
    }
    if (message.method === "Runtime.consoleAPICalled") {
      this.console.push(message.params.args.map((a) => a.value ?? a.description ?? "").join(" "));
    }
    if (message.method === "Runtime.exceptionThrown") {
      this.console.push("exception: " + JSON.stringify(message.params.exceptionDetails.exception?.description ??
                                                          message.params.exceptionDetails.text));
    }
    for (const l of this.listeners) l(message);
  }

  send(method, params = {}, sessionId = this.session) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + "\0");
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
  }

  async attachFirstPage() {
    const { targetInfos } = await this.send("Target.getTargets", {}, null);
    const page = targetInfos.find((t) => t.type === "page");
    const { sessionId } = await this.send("Target.attachToTarget", { targetId: page.targetId, flatten: true }, null);
    this.session = sessionId;
    await this.send("Page.enable");
    await this.send("Runtime.enable");
  }

  // Waits for the next event of that name (for the attached page).
  event(method, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${method} within ${timeoutMs} ms`)), timeoutMs);
      const l = (message) => {
        if (message.method !== method) return;
        clearTimeout(timer);
        this.listeners.splice(this.listeners.indexOf(l), 1);
        resolve(message.params);
      };
      this.listeners.push(l);
    });
  }

  async navigate(url) {
    const loaded = this.event("Page.loadEventFired");
    await this.send("Page.navigate", { url });
    await loaded;
  }

  async reload() {
    const loaded = this.event("Page.loadEventFired");
    await this.send("Page.reload", { ignoreCache: false });
    await loaded;
  }

  // The value of an expression in the page (awaited when it is a promise).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send("Runtime.evaluate",
      { expression, returnByValue: true, awaitPromise: true });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // A click as a mouse makes it: the pointer moves there first (SDL takes a button's position from
  // the last motion).
  async tap(x, y) {
    await this.send("Input.dispatchMouseEvent", { type: "mouseMoved", x, y });
    for (const type of ["mousePressed", "mouseReleased"])
      await this.send("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
  }

  async touch(x, y) {
    await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
    await this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }

  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    return Buffer.from(data, "base64");
  }

  async close() {
    try {
      await Promise.race([this.send("Browser.close", {}, null), new Promise((r) => setTimeout(r, 3000))]);
    } catch (e) {}
    if (this.child.exitCode === null) {
      const exited = new Promise((r) => this.child.once("exit", r));
      this.child.kill("SIGKILL");
      await exited;
    }
    try {
      process.kill(-this.child.pid, "SIGKILL");
    } catch (e) {}  // the group is already gone
    // Chromium's helper processes can outlive the browser by a moment and still write into the
    // profile: removing it is retried, and a profile that stays is only a leftover in the temp folder.
    try {
      fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
    } catch (e) {
      console.error(`could not remove the browser profile ${this.profile}: ${e.message}`);
    }
  }
}

// RGBA pixels of an 8-bit, non-interlaced PNG (what Chromium and the engine write).
function decodePng(buffer) {
  let pos = 8, width = 0, height = 0, colorType = 0;
  const chunks = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos), type = buffer.toString("ascii", pos + 4, pos + 8);
    const data = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error("only 8-bit, non-interlaced PNG");
      colorType = data[9];
    } else if (type === "IDAT") chunks.push(data);
    pos += 12 + length;
  }
  const channels = { 2: 3, 6: 4, 0: 1, 4: 2 }[colorType];
  if (!channels) throw new Error(`PNG colour type ${colorType}`);
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = v & 255;
    }
    for (let x = 0; x < width; x++) {
      const s = x * channels, d = (y * width + x) * 4;
      if (channels >= 3) { out[d] = row[s]; out[d + 1] = row[s + 1]; out[d + 2] = row[s + 2]; }
      else { out[d] = out[d + 1] = out[d + 2] = row[s]; }
      out[d + 3] = channels === 4 ? row[s + 3] : channels === 2 ? row[s + 1] : 255;
    }
    [previous, row] = [row, previous];
  }
  return { width, height, pixels: out };
}

// Mean absolute difference of the colour channels (0-255) of two pictures of the same size.
function meanDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    throw new Error(`sizes differ: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let sum = 0;
  for (let i = 0; i < a.pixels.length; i += 4)
    for (let c = 0; c < 3; c++) sum += Math.abs(a.pixels[i + c] - b.pixels[i + c]);
  return sum / (a.width * a.height * 3);
}

module.exports = { Browser, decodePng, meanDifference, findChromium };
