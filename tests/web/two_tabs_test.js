// Two tabs of the game in one browser: they share the player's folder in IndexedDB, and each would
// copy its own whole over the other's. The second one waits, saying so, while the first runs, and
// starts by itself on the first one's files once that one has gone; the same where the page has no
// Web Locks (plain http from a LAN address) and the tabs ask each other. The two "tabs" are two
// frames of one same-origin page here: the lock and the channel are the site's, whoever uses them.
//
//   node two_tabs_test.js SERVER_BINARY PLAY_FOLDER
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { Browser } = require("./chromium");
const { runSteps, sleep, startServer, until } = require("./game_page");

const [serverBinary, playFolder] = process.argv.slice(2);
const temp = fs.mkdtempSync(path.join(os.tmpdir(), "bloomreap-web-tabs-"));
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures++;
}

// An expression evaluated in the game of frame `id`, or null while that game has not loaded.
const inFrame = (b, id, expression) =>
  b.evaluate(`(function () { var f = document.getElementById(${JSON.stringify(id)});
    var w = f && f.contentWindow; if (!w || !w.Module || !w.Module.bloomreapTiming) return null;
    var Module = w.Module, document_ = w.document; return (${expression}); })()`);
const started = (b, id) => inFrame(b, id, "Module.bloomreapTiming.firstFrameMs !== null");
const account = (b, id) => inFrame(b, id, "Module.bloomreapReadDocument('userInfo.text')");

async function main() {
  if (!fs.existsSync(path.join(playFolder, "index.html"))) {
    console.log(`FAILED: no browser build in ${playFolder} (bash scripts/web/build.sh)`);
    process.exit(1);
  }
  const { child: server, play } = await startServer(serverBinary, path.join(temp, "server"), playFolder);
  const browser = await Browser.launch();
  await runSteps(browser, server, temp, async () => {
    // A page of the same site that is not the game holds the two frames.
    await browser.navigate(`${play}frames-of-the-test`);
    const addFrame = (id) => browser.evaluate(`(function () { var f = document.createElement("iframe");
      f.id = ${JSON.stringify(id)}; f.width = 320; f.height = 568; f.src = ${JSON.stringify(play)};
      document.body.appendChild(f); })()`);

    // Once with the browser's lock, once as a page without Web Locks (plain http from a LAN address),
    // where the tabs ask each other.
    for (const [how, first, second] of [["with the site's lock", "first", "second"],
                                        ["asking each other", "third", "fourth"]]) {
      await addFrame(first);
      await until(`the first game's first frame (${how})`, () => started(browser, first));
      const registered = await until("the first game's account", () => account(browser, first));
      check(await inFrame(browser, first, `${how === "asking each other"} === !w.navigator.locks`), `${how}: the page as meant`);

      await addFrame(second);
      await until("the second game's page", () => inFrame(browser, second, "true"));
      await sleep(3000);
      check((await started(browser, second)) === false, `${how}: the second tab does not start while the first runs`);
      check(await inFrame(browser, second, "!!document_.getElementById('bloomreap-other-tab')"),
            `${how}: the second tab says the game is open in another tab`);

      await browser.evaluate(`document.getElementById(${JSON.stringify(first)}).remove()`);
      await until("the second game's first frame after the first has gone", () => started(browser, second), 10000);
      check(!(await inFrame(browser, second, "document_.getElementById('bloomreap-other-tab')")), `${how}: the notice is gone`);
      check((await account(browser, second)) === registered, `${how}: the second tab goes on with the first one's account`);

      await browser.evaluate(`document.getElementById(${JSON.stringify(second)}).remove()`);
      // Every frame made from here on is a page without Web Locks.
      await browser.send("Page.addScriptToEvaluateOnNewDocument", { source: "delete Navigator.prototype.locks;" });
    }
  }, () => failures);
}

main();
