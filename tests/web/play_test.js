// The browser build end to end: a new player opens /play/ of a real bloomreap-server in headless
// Chromium, reads the prologue, reaches home, goes to the field, collects a flower by touch and
// raises once; the home screen looks as the desktop's headless run draws it; a reload keeps the
// save, the account and the pictures downloaded once.
//
//   node play_test.js SERVER_BINARY GAME_BINARY PLAY_FOLDER
"use strict";
const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { Browser, decodePng, meanDifference } = require("./chromium");
const { runSteps, sleep, startServer, dump, documentText, save, findImages, hasImage, centre, waitFor, readPrologue, goToField,
        flowers } =
  require("./game_page");

const [serverBinary, gameBinary, playFolder] = process.argv.slice(2);
const FOOTER_Y = 1136 - 100 - 108 / 2;  // the home screen's raise area
// Font rasterising (FreeType of another version and build) and the moment of the animations differ.
const MAX_MEAN_DIFFERENCE = 6;

const temp = fs.mkdtempSync(path.join(os.tmpdir(), "bloomreap-web-"));
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures++;
}

// The desktop's picture of the same moment: the headless game, scripted to the same point.
function desktopHome(base) {
  const dir = path.join(temp, "desktop");
  fs.mkdirSync(dir, { recursive: true });
  const lines = ["wait 2500", "expect-scene screen"];
  for (let i = 0; i < 5; i++) lines.push("tap 320 300", "wait 300", "tap-image Images/story/next.jpg", "wait 400");
  lines.push("wait 1500", "expect-scene play", "expect-image Images/tutorial/1.png", "wait 1500",
             `shot ${path.join(dir, "home.png")}`, "quit");
  fs.writeFileSync(path.join(dir, "script.txt"), lines.join("\n") + "\n");
  const run = spawnSync(gameBinary, ["--headless", "--documents", path.join(dir, "documents"), "--temporary",
                                     path.join(dir, "temporary"), "--server", base, "--script",
                                     path.join(dir, "script.txt")], { encoding: "utf8", timeout: 120000 });
  if (run.status !== 0) throw new Error(`desktop run failed: ${run.stdout} ${run.stderr}`);
  return decodePng(fs.readFileSync(path.join(dir, "home.png")));
}

// Closes the interstitial advert (a web view over the canvas) if one comes within waitMs; its close
// control is the game's own.
async function closeAdvert(b, waitMs = 3000) {
  const isClose = (p) => p.endsWith("ads/close.png") || p.endsWith("closeIcon.png");
  for (let i = 0; i <= waitMs / 100; i++) {
    const close = findImages((await dump(b)).tree, isClose);
    if (close.length) {
      await sleep(300);
      const { x, y } = centre(close[0]);
      await b.tap(x, y);
      await sleep(600);
      return;
    }
    await sleep(100);
  }
}

async function main() {
  if (!fs.existsSync(path.join(playFolder, "index.html"))) {
    console.log(`FAILED: no browser build in ${playFolder} (bash scripts/web/build.sh)`);
    process.exit(1);
  }
  const { child: server, base, play } = await startServer(serverBinary, path.join(temp, "server"), playFolder);
  const browser = await Browser.launch();
  await runSteps(browser, server, temp, async () => {
    // The review prompt's picture is downloaded once, into the temporary folder, which is kept
    // across visits like the documents folder.
    let reviewFetches = 0;
    browser.listeners.push((m) => {
      if (m.method === "Network.requestWillBeSent" && m.params.request.url.endsWith("/assets/review.jpg")) reviewFetches++;
    });
    await browser.send("Network.enable");
    await browser.navigate(play);

    // The prologue, then home under the tutorial's first page: as the desktop draws it.
    await readPrologue(browser);
    await sleep(1500);
    const png = await browser.screenshot();
    fs.writeFileSync(path.join(temp, "browser-home.png"), png);
    const shot = decodePng(png);
    const difference = meanDifference(shot, desktopHome(base));
    check(difference <= MAX_MEAN_DIFFERENCE, `the home screen matches the desktop's (mean difference ${difference.toFixed(2)})`);
    const account = await documentText(browser, "userInfo.text");
    check(account.length > 0, "registered with the server");

    // The field: a flower collected by touch. Flowers drift, so each try looks again.
    await goToField(browser);
    let afterCollect = await save(browser);
    for (let attempt = 0; attempt < 5 && !(afterCollect.melo >= 1); attempt++) {
      const field = await flowers(browser);
      if (attempt === 0) check(field.length > 0, `flowers on the field (${field.length})`);
      if (!field.length) break;
      await browser.touch(field[0].x, field[0].y);
      await sleep(700);
      afterCollect = await save(browser);
    }
    check(afterCollect.melo === 1 && afterCollect.tutorial === 2,
          `a flower collected by touch (melo ${afterCollect.melo}, tutorial ${afterCollect.tutorial})`);

    // The tutorial's next page leads home; its last page, then one raise.
    await waitFor(browser, "the tutorial's field page", (d) => findImages(d.tree, (p) => p.startsWith("Images/tutorial/")).length > 0, 10000);
    await sleep(500);
    await browser.tap(320, 400);
    await waitFor(browser, "home again", (d) => d.scene === "play" && hasImage(d, "Images/tutorial/4.png"));
    await sleep(500);
    await browser.tap(320, 400);
    await waitFor(browser, "the tutorial's last page closed", (d) => !hasImage(d, "Images/tutorial/4.png"));
    // The adverts start with the tutorial's end: an interstitial (a web view over the canvas) may
    // come first; its close control is the game's own.
    await closeAdvert(browser);
    await browser.tap(70, FOOTER_Y);
    for (let i = 0; i < 30 && (await save(browser)).melo !== 0; i++) await sleep(100);
    const afterRaise = await save(browser);
    check(afterRaise.melo === 0 && afterRaise.tutorial === 4, `raised once (melo ${afterRaise.melo}, tutorial ${afterRaise.tutorial})`);

    // A reload: the same save, the same account, and no prologue.
    await sleep(300);
    await browser.reload();
    // Every start passes the story scene, which shows the prologue only to a new player.
    const d = await waitFor(browser, "home after the reload", (d) => d.scene === "play" || hasImage(d, "Images/story/next.jpg"));
    check(d.scene === "play", `home after the reload, not the prologue (scene ${d.scene})`);
    const reloaded = await save(browser);
    check(reloaded.melo === 0 && reloaded.tutorial === 4 && reloaded.prologue === 1, "the save kept across the reload");
    check((await documentText(browser, "userInfo.text")) === account, "the account kept across the reload");
    await sleep(1000);
    check(reviewFetches === 1, `the review picture fetched on the first visit only (${reviewFetches} fetches)`);
  }, () => failures);
}

main();
