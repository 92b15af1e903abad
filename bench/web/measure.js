// The browser build's figures in headless Chromium against a real bloomreap-server:
//   - the first visit's transfer (compressed, as sent) up to the first frame and half a second
//     more, split into the start set (the page, the program, bloomreap.data, the late files'
//     list) and the late files the first screen asked for by then; a repeat visit's (from the
//     cache); and the late files fetched from the start to the gathering field,
//   - page load to the first frame drawn (first visit and repeat visit),
//   - the gathering field's frame: the program's time per frame (median, 99th percentile, max), the
//     page's main-thread task time per frame, the longest time between two frames and the display
//     refreshes the page missed,
//   - the tab's memory: the JS heap plus the program's wasm memory.
// Prints one line per measure with min / median / max over the rounds.
//
//   node bench/web/measure.js [ROUNDS]      (after scripts/web/build.sh; uses build/)
// Each measure is taken twice: with a GPU (Chromium's SwiftShader standing in for a phone's) and without
// one (--disable-gpu: the program still draws with WebGL, but Chromium composites the page in software).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const root = path.resolve(__dirname, "../..");
const { Browser } = require(path.join(root, "tests/web/chromium"));
const page = require(path.join(root, "tests/web/game_page"));

const rounds = Number(process.argv[2] || 3);
// BENCH_GPU=swiftshader or BENCH_GPU=none measures one of the two.
const modes = (process.env.BENCH_GPU || "swiftshader,none").split(",");
const FIELD_SECONDS = 5;

// A picture or music fetched on first use (scripts/web/package.py names them by their contents).
const isLateFile = (url) => /\/bloomreap\.[0-9a-f]{16}\.(png|jpg|ogg)$/.test(url || "");

// Counts what is sent from now on, the start set apart from the late files; stop() ends it.
function countTransfer(browser) {
  const counted = { start: 0, late: 0 };
  const urls = new Map();
  const listener = (m) => {
    if (m.method === "Network.requestWillBeSent") urls.set(m.params.requestId, m.params.request.url);
    if (m.method === "Network.loadingFinished") {
      const url = urls.get(m.params.requestId);
      counted[isLateFile(url) ? "late" : "start"] += m.params.encodedDataLength;
      if (process.env.BENCH_VERBOSE) console.log(Math.round(m.params.encodedDataLength), url);
    }
  };
  browser.listeners.push(listener);
  counted.stop = () => browser.listeners.splice(browser.listeners.indexOf(listener), 1);
  return counted;
}

async function transfer(browser, url) {
  const counted = countTransfer(browser);
  await browser.navigate(url);
  await page.waitFor(browser, "the first frame", () => true, 30000);
  await browser.evaluate("new Promise((r) => { (function wait() { Module.bloomreapTiming.firstFrameMs !== null ? r() : setTimeout(wait, 20); })(); })");
  await page.sleep(500);
  counted.stop();
  return { bytes: counted.start + counted.late, start: counted.start, late: counted.late,
           firstFrameMs: await browser.evaluate("Module.bloomreapTiming.firstFrameMs") };
}

const quantile = (values, q) => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * (s.length - 1) + 0.5))];
};

async function round(play, gpu) {
  const browser = await Browser.launch({ gpu });
  try {
    await browser.send("Network.enable");
    await browser.send("Performance.enable");
    const first = await transfer(browser, play);
    await browser.navigate("about:blank");
    const repeat = await transfer(browser, play);

    // The late files a new player's first screens fetch after those, up to the field (what the
    // first visit fetched is in the cache by now and costs nothing here).
    const later = countTransfer(browser);
    await page.readPrologue(browser);
    await page.goToField(browser);
    later.stop();
    await page.sleep(500);
    const metric = async (name) => (await browser.send("Performance.getMetrics")).metrics.find((m) => m.name === name).value;
    await browser.evaluate("Module.bloomreapTiming.frames = []");
    const taskBefore = await metric("TaskDuration");
    await page.sleep(FIELD_SECONDS * 1000);
    const taskAfter = await metric("TaskDuration");
    const frames = await browser.evaluate("Module.bloomreapTiming.frames");
    const scene = (await page.dump(browser)).scene;
    if (scene !== "charge") throw new Error(`the field was left (${scene})`);
    const times = frames.map((f) => f[1]);
    // A frame's start is when its callback ran, which jitters by a millisecond or two around the
    // display's 16.7 ms; a refresh the page missed shows as a gap of about twice that.
    let missed = 0, longestGap = 0;
    for (let i = 1; i < frames.length; i++) {
      const gap = frames[i][0] - frames[i - 1][0];
      longestGap = Math.max(longestGap, gap);
      if (gap <= 1.5 * (1000 / 60)) continue;
      missed++;
      if (process.env.BENCH_VERBOSE) console.log(`missed refresh: ${gap.toFixed(1)} ms after the frame before, ${(frames[i][0] - frames[0][0]).toFixed(0)} ms in`);
    }
    const heap = await browser.send("Runtime.getHeapUsage");
    const wasm = await browser.evaluate("Module.bloomreapMemoryBytes()");
    return {
      "first visit transfer (kB)": first.bytes / 1000,
      "  of it the start set (kB)": first.start / 1000,
      "  of it late files the first screen asked for (kB)": first.late / 1000,
      "late files fetched from the prologue to the field (kB)": (first.late + later.late) / 1000,
      "repeat visit transfer (kB)": repeat.bytes / 1000,
      "load to first frame, first visit (ms)": first.firstFrameMs,
      "load to first frame, repeat visit (ms)": repeat.firstFrameMs,
      "field: program time per frame, median (ms)": quantile(times, 0.5),
      "field: program time per frame, p99 (ms)": quantile(times, 0.99),
      "field: program time per frame, max (ms)": Math.max(...times),
      "field: main-thread tasks per frame (ms)": ((taskAfter - taskBefore) * 1000) / frames.length,
      "field: frames per second": frames.length / FIELD_SECONDS,
      "field: longest time between two frames (ms)": longestGap,
      "field: refreshes missed (frames over 25 ms apart)": missed,
      "memory: JS heap + wasm (MB)": (heap.usedSize + wasm) / 1e6,
    };
  } finally {
    await browser.close();
  }
}

async function main() {
  const server = path.join(root, "build/server/bloomreap-server");
  const playFolder = path.join(root, "build/web/play");
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "bloomreap-web-bench-"));
  const { child, play } = await page.startServer(server, data, playFolder);
  const results = {};
  try {
    for (const gpu of modes) {
      results[gpu] = [];
      for (let i = 0; i < rounds; i++) results[gpu].push(await round(play, gpu));
    }
  } finally {
    child.kill("SIGTERM");
    fs.rmSync(data, { recursive: true, force: true });
  }
  const f = (v) => (Math.abs(v) >= 100 ? v.toFixed(0) : v.toFixed(2));
  for (const gpu of modes) {
    console.log(`== ${gpu === "swiftshader" ? "GPU: SwiftShader" : "no GPU (--disable-gpu)"}, min / median / max of ${rounds}`);
    for (const name of Object.keys(results[gpu][0])) {
      const values = results[gpu].map((r) => r[name]);
      console.log(`${name.padEnd(56)} ${f(Math.min(...values))} / ${f(quantile(values, 0.5))} / ${f(Math.max(...values))}`);
    }
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
