// The browser build end to end: a new player opens /play/ of a real bloomreap-server in headless
// Chromium, reads the prologue, reaches home, goes to the field, collects a flower by touch and
// raises once; the home screen looks as the desktop's headless run draws it; the album's background,
// which is not in the start set, is fetched when the album first shows it (a failed fetch tried
// again) and drawn once it arrives, a picture that cannot be fetched is left empty with one warning;
// a reload keeps the save, the account and the pictures downloaded once.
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

// The album: its tap area on home's footer, and its background, which is not in the start set.
const ALBUM_TAP = { x: 390, y: FOOTER_Y };
const ALBUM_PICTURE = "Images/album/bg.jpg";
const CELL_PICTURE = "Images/album/cell_bg.png";
// The album's cells, adverts and texts lie over most of its background: a share of the grid's cells
// shows the background itself.
const GRID = 16;
const MATCHING_CELL = 6;
const MIN_TURNED_SHARE = 0.1;

// Mean colours of a GRID x GRID grid over the bounds of a screenshot.
function gridMeans(shot, bounds) {
  const means = [];
  const w = (bounds.xMax - bounds.xMin) / GRID, h = (bounds.yMax - bounds.yMin) / GRID;
  for (let gy = 0; gy < GRID; gy++)
    for (let gx = 0; gx < GRID; gx++) {
      const sum = [0, 0, 0];
      let n = 0;
      for (let y = Math.floor(bounds.yMin + gy * h); y < Math.floor(bounds.yMin + (gy + 1) * h); y++)
        for (let x = Math.floor(bounds.xMin + gx * w); x < Math.floor(bounds.xMin + (gx + 1) * w); x++) {
          if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
          const i = (y * shot.width + x) * 4;
          for (let c = 0; c < 3; c++) sum[c] += shot.pixels[i + c];
          n++;
        }
      means.push(...sum.map((v) => v / Math.max(n, 1)));
    }
  return means;
}
// The same grid over the picture file itself, decoded by the browser and placed as it is shown.
function pictureGridMeans(b, file, bounds, shown) {
  const w = Math.round(shown.xMax - shown.xMin), h = Math.round(shown.yMax - shown.yMin);
  return b.evaluate(`(async () => {
    const bitmap = await createImageBitmap(await (await fetch(${JSON.stringify(file)})).blob());
    const canvas = new OffscreenCanvas(${w}, ${h}), context = canvas.getContext("2d");
    context.drawImage(bitmap, ${bounds.xMin - shown.xMin}, ${bounds.yMin - shown.yMin},
                      ${bounds.xMax - bounds.xMin}, ${bounds.yMax - bounds.yMin});
    const data = context.getImageData(0, 0, ${w}, ${h}).data, means = [];
    for (let gy = 0; gy < ${GRID}; gy++)
      for (let gx = 0; gx < ${GRID}; gx++) {
        const sum = [0, 0, 0]; let n = 0;
        for (let y = Math.floor(gy * ${h} / ${GRID}); y < Math.floor((gy + 1) * ${h} / ${GRID}); y++)
          for (let x = Math.floor(gx * ${w} / ${GRID}); x < Math.floor((gx + 1) * ${w} / ${GRID}); x++) {
            const i = (y * ${w} + x) * 4;
            for (let c = 0; c < 3; c++) sum[c] += data[i + c];
            n++;
          }
        means.push(...sum.map((v) => v / Math.max(n, 1)));
      }
    return means;
  })()`);
}
// The part of the bounds on the screen.
const onScreen = (bounds, shot) => ({ xMin: Math.max(0, bounds.xMin), yMin: Math.max(0, bounds.yMin),
                                      xMax: Math.min(shot.width, bounds.xMax), yMax: Math.min(shot.height, bounds.yMax) });
// Whether each grid cell shows the picture's colour (within a few levels of rounding and JPEG
// decoding).
function matchingCells(shot, picture) {
  const matching = [];
  for (let i = 0; i < shot.length; i += 3)
    matching.push(Math.max(...[0, 1, 2].map((c) => Math.abs(shot[i + c] - picture[i + c]))) <= MATCHING_CELL);
  return matching;
}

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

    // The album's background and its cells' backgrounds are not in the start set: they are fetched
    // when the album first shows them. The background's first fetch fails and the second is held:
    // meanwhile the picture already has its real size and nothing of it is drawn; once let through
    // it is drawn as the file itself. Every fetch of the cells' background fails: after its tries it
    // is left empty with one warning, and the game goes on.
    await waitFor(browser, "home after the raise", (d) => d.scene === "play");
    const lateFile = (name) => browser.evaluate(`Module.bloomreapLateFiles.find(${JSON.stringify(name)})`);
    const album = await lateFile(ALBUM_PICTURE), cells = await lateFile(CELL_PICTURE);
    check(album && album.width > 0 && cells && cells.width > 0, "the album's pictures come late");
    let albumTries = 0, cellTries = 0;
    let releaseAlbum = null;
    const albumHeld = new Promise((resolve) => { releaseAlbum = resolve; });
    const pausedFetches = (m) => {
      if (m.method !== "Fetch.requestPaused") return;
      const { requestId, request } = m.params;
      const fail = () => browser.send("Fetch.failRequest", { requestId, errorReason: "ConnectionReset" }).catch(() => {});
      if (request.url.endsWith(cells.file)) cellTries++, fail();
      else if (++albumTries === 1) fail();
      else releaseAlbum(requestId);
    };
    browser.listeners.push(pausedFetches);
    await browser.send("Fetch.enable", { patterns: [album.file, cells.file].map((f) => ({ urlPattern: `*${f}`, requestStage: "Request" })) });
    await closeAdvert(browser, 500);
    await browser.tap(ALBUM_TAP.x, ALBUM_TAP.y);
    const heldAlbum = await Promise.race([albumHeld, sleep(10000).then(() => { throw new Error("the album's background was not fetched again"); })]);
    const waiting = await waitFor(browser, "the album", (d) => d.scene === "album" && hasImage(d, ALBUM_PICTURE));
    const node = findImages(waiting.tree, (p) => p === ALBUM_PICTURE)[0];
    const size = [node.bounds.xMax - node.bounds.xMin, node.bounds.yMax - node.bounds.yMin];
    check(node.arriving === true && size[0] === album.width && size[1] === album.height,
          `while it is on its way the picture has its real size (${size.join(" x ")}, arriving ${node.arriving})`);
    await sleep(300);
    const beforeShot = decodePng(await browser.screenshot());
    const shown = onScreen(node.bounds, beforeShot);
    const before = gridMeans(beforeShot, shown);
    await browser.send("Fetch.continueRequest", { requestId: heldAlbum });
    const arrived = await waitFor(browser, "the album's background drawn", (d) => {
      const n = findImages(d.tree, (p) => p === ALBUM_PICTURE)[0];
      return n && !n.arriving && !n.missing;
    }, 10000);
    const cellsGone = await waitFor(browser, "the cells' background given up", (d) => {
      const n = findImages(d.tree, (p) => p === CELL_PICTURE, []);
      return n.length > 0 && n.every((c) => c.missing);
    }, 15000);
    await browser.send("Fetch.disable");
    browser.listeners.splice(browser.listeners.indexOf(pausedFetches), 1);
    const cellNode = findImages(cellsGone.tree, (p) => p === CELL_PICTURE)[0];
    const warnings = browser.console.filter((line) => line.includes(CELL_PICTURE));
    check(cellTries === 4 && warnings.length === 1 && cellNode.bounds.xMax - cellNode.bounds.xMin === cells.width,
          `a picture whose every fetch fails is tried ${cellTries} times, keeps its size and is warned of ` +
          `${warnings.length} time(s)`);
    const albumPng = await browser.screenshot();
    fs.writeFileSync(path.join(temp, "browser-album.png"), albumPng);
    const afterShot = decodePng(albumPng);
    const after = gridMeans(afterShot, shown);
    const picture = await pictureGridMeans(browser, album.file, node.bounds, shown);
    // The cells where the background shows between what lies over it turn into the picture's.
    const [matchedBefore, matchedAfter] = [matchingCells(before, picture), matchingCells(after, picture)];
    const turned = matchedAfter.filter((m, i) => m && !matchedBefore[i]).length / matchedAfter.length;
    const lost = matchedBefore.filter((m, i) => m && !matchedAfter[i]).length;
    check(turned >= MIN_TURNED_SHARE && lost === 0,
          `the album's background drawn once it arrived (${(turned * 100).toFixed(0)}% of the grid turned into the ` +
          `picture, ${lost} cells away from it)`);
    const lastFrame = "Module.bloomreapTiming.frames[Module.bloomreapTiming.frames.length - 1][0]";
    const frameBefore = await browser.evaluate(lastFrame);
    await sleep(500);
    check(arrived.scene === "album" && (await dump(browser)).scene === "album" &&
          (await browser.evaluate(lastFrame)) > frameBefore,
          "the album stays on screen and the game runs on");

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
