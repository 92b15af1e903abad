// The game's page as the browser test and bench/web drive it: the server, the driver's dump read
// from the page, taps on pictures, the prologue.
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const path = require("path");
const readline = require("readline");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// bloomreap-server on a free loopback port, serving the browser build; resolves to its base address.
function startServer(serverBinary, dataFolder, playFolder) {
  const child = spawn(serverBinary, ["--port", "0", "--data", dataFolder, "--play", playFolder, "--log", "off"],
                      { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.once("line", (base) => resolve({ child, base, play: base.replace(/side\/bloomreap\/$/, "play/") }));
    child.once("exit", (code) => reject(new Error(`bloomreap-server exited with ${code}`)));
  });
}

const dump = (b) => b.evaluate("typeof Module !== 'undefined' && Module.bloomreapDump ? Module.bloomreapDump() : null");
const documentText = (b, name) => b.evaluate(`Module.bloomreapReadDocument(${JSON.stringify(name)})`);
const save = async (b) => JSON.parse((await documentText(b, "playerInfo.txt")) || "{}");

// Visible pictures whose path passes the test, in the dump's tree.
function findImages(node, test, out = []) {
  if (!node) return out;
  if (node.image && test(node.image) && node.visible !== false) out.push(node);
  for (const child of node.children || []) findImages(child, test, out);
  return out;
}
const hasImage = (d, image) => findImages(d.tree, (p) => p === image).length > 0;
const centre = (n) => ({ x: (n.bounds.xMin + n.bounds.xMax) / 2, y: (n.bounds.yMin + n.bounds.yMax) / 2 });

// What probe() gives once it gives something, looked for every 100 ms (a probe that throws is tried
// again); `details()` is added to the error when the time runs out.
async function until(what, probe, timeoutMs = 30000, details = () => "") {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (e) {}
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}${details()}`);
}

// The driver's dump once it passes the test.
function waitFor(b, what, test, timeoutMs = 30000) {
  let last = null;
  return until(what, async () => {
    last = await dump(b);
    return last && test(last) ? last : null;
  }, timeoutMs, () => `; scene ${last && last.scene}; console:\n${b.console.join("\n")}`);
}

async function tapImage(b, image) {
  const d = await waitFor(b, image, (d) => hasImage(d, image));
  const { x, y } = centre(findImages(d.tree, (p) => p === image)[0]);
  await b.tap(x, y);
}

// A new player's prologue: five pages, each shown whole by a tap, then "next"; ends at home.
async function readPrologue(b) {
  await waitFor(b, "the prologue", (d) => d.scene === "screen");
  await sleep(2500);
  for (let i = 0; i < 5; i++) {
    await b.tap(320, 300);
    await sleep(300);
    await tapImage(b, "Images/story/next.jpg");
    await sleep(400);
  }
  return waitFor(b, "home", (d) => d.scene === "play" && hasImage(d, "Images/tutorial/1.png"));
}

// From home under the tutorial's first page to the gathering field.
async function goToField(b) {
  await b.tap(320, 400);
  await waitFor(b, "the field", (d) => d.scene === "charge");
  await sleep(1000);
}

// Flowers on the field, nearest the middle first.
async function flowers(b) {
  const d = await dump(b);
  return findImages(d.tree, (p) => p.startsWith("Images/charge/obje/"))
    .map((n) => centre(n))
    .sort((a, c) => Math.hypot(a.x - 320, a.y - 568) - Math.hypot(c.x - 320, c.y - 568));
}

// Runs a test's steps on a started server and browser: a step that throws is printed with the page's
// last console lines; the browser and the server always stop; the process exits with the result
// (failures() counts the checks that failed), and the test's files stay only when something failed.
async function runSteps(browser, server, temp, steps, failures) {
  let thrown = 0;
  try {
    await steps();
  } catch (error) {
    console.log(`FAILED: ${error.stack || error}`);
    console.log(browser.console.slice(-30).join("\n"));
    thrown = 1;
  } finally {
    await browser.close();
    server.kill("SIGTERM");
  }
  const failed = failures() + thrown;
  if (failed === 0) fs.rmSync(temp, { recursive: true, force: true });
  else console.log(`files kept in ${temp}`);
  process.exit(failed === 0 ? 0 : 1);
}

module.exports = { runSteps, sleep, startServer, dump, documentText, save, findImages, hasImage, centre, until, waitFor, tapImage,
                   readPrologue, goToField, flowers };
