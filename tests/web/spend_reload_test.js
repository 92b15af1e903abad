// A spend cut short by a reload: a new player on the gathering field collects flowers, then spends
// a heart ("用爱心"); the spend's reply is held in the browser (DevTools Fetch, after the server has
// applied it) and the page is reloaded before the game sees it. After the reload the heart that
// left the account either refilled the field once or came back once, never both and never
// neither; the server's ledger adds up and the journal folder ends empty.
//
//   node spend_reload_test.js SERVER_BINARY PLAY_FOLDER
"use strict";
const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { Browser } = require("./chromium");
const { runSteps, sleep, startServer, dump, documentText, save, findImages, hasImage, centre, waitFor, readPrologue, goToField,
        flowers } =
  require("./game_page");

const [serverBinary, playFolder] = process.argv.slice(2);
const SPEND = "item/consume_unmanaged.php";

const temp = fs.mkdtempSync(path.join(os.tmpdir(), "bloomreap-web-spend-"));
const serverData = path.join(temp, "server");
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) failures++;
}

function admin(...words) {
  const run = spawnSync(serverBinary, ["admin", ...words, "--data", serverData], { encoding: "utf8", timeout: 60000 });
  let out = null;
  try { out = JSON.parse(run.stdout); } catch (e) {}
  return { status: run.status, out, text: run.stdout + run.stderr };
}
const hearts = (uid) => admin("show", String(uid)).out?.item;

function findNamed(node, name, out = []) {
  if (!node) return out;
  if (node.name === name && node.visible !== false) out.push(node);
  for (const child of node.children || []) findNamed(child, name, out);
  return out;
}
// The text node of an alert's button, for the alert whose message has the text.
function alertButton(d, label) {
  const alerts = findNamed(d.tree, "alert");
  const texts = [];
  const walk = (n) => { if (typeof n.text === "string" && n.text.trim() === label.trim()) texts.push(n); (n.children || []).forEach(walk); };
  alerts.forEach(walk);
  return texts[texts.length - 1];
}
const journal = (b) => b.evaluate("Module.bloomreapListDocuments('deal')");

async function main() {
  if (!fs.existsSync(path.join(playFolder, "index.html"))) {
    console.log(`FAILED: no browser build in ${playFolder} (bash scripts/web/build.sh)`);
    process.exit(1);
  }
  const { child: server, play } = await startServer(serverBinary, serverData, playFolder);
  const browser = await Browser.launch();
  await runSteps(browser, server, temp, async () => {
    await browser.navigate(play);
    await readPrologue(browser);
    let account = {};
    for (let i = 0; i < 100 && account.uid === undefined; i++) {
      try { account = JSON.parse((await documentText(browser, "userInfo.text")) || "{}"); } catch (e) {}
      if (account.uid === undefined) await sleep(100);
    }
    const uid = account.uid;
    if (uid === undefined) throw new Error(`no account: ${await documentText(browser, "userInfo.text")}`);
    check(Number.isInteger(Number(uid)) && Number(uid) > 0, `registered with the server (uid ${uid})`);
    const heartsBefore = hearts(uid);
    check(Number.isInteger(heartsBefore) && heartsBefore > 0, `the account holds hearts (${heartsBefore})`);

    // The tutorial's field steps (a flower collected, its page closed, home's page closed), then the
    // field again from home, a few flowers fewer so that a refill shows in the save.
    await goToField(browser);
    for (let attempt = 0; attempt < 5 && (await save(browser)).tutorial !== 2; attempt++) {
      const field = await flowers(browser);
      if (!field.length) break;
      await browser.touch(field[0].x, field[0].y);
      await sleep(700);
    }
    await waitFor(browser, "the tutorial's field page", (d) => hasImage(d, "Images/tutorial/3.png") ||
                  findImages(d.tree, (p) => p.startsWith("Images/tutorial/")).length > 0, 10000);
    await sleep(500);
    await browser.tap(320, 400);
    await waitFor(browser, "home", (d) => d.scene === "play" && hasImage(d, "Images/tutorial/4.png"));
    await sleep(500);
    await browser.tap(320, 400);
    await waitFor(browser, "the tutorial's last page closed", (d) => !hasImage(d, "Images/tutorial/4.png"));
    await sleep(500);
    const toField = findNamed((await dump(browser)).tree, "charge")[0];
    if (!toField) throw new Error("no way to the field on the home screen");
    await browser.tap(centre(toField).x, centre(toField).y);
    await waitFor(browser, "the field again", (d) => d.scene === "charge");
    await sleep(1000);
    const limit = (await save(browser)).potionLimit ?? 20;
    for (let attempt = 0; attempt < 12 && !((await save(browser)).potion <= limit - 4); attempt++) {
      const field = await flowers(browser);
      if (!field.length) break;
      await browser.touch(field[0].x, field[0].y);
      await sleep(300);
    }
    const potionBefore = (await save(browser)).potion;
    check(potionBefore <= limit - 4, `flowers collected (${potionBefore} of ${limit} on the field)`);

    // The spend's reply is held once the server has answered it.
    await browser.send("Fetch.enable", { patterns: [{ urlPattern: `*${SPEND}*`, requestStage: "Response" }] });
    const paused = browser.event("Fetch.requestPaused", 30000);
    let d = await dump(browser);
    const consume = findNamed(d.tree, "consume")[0];
    if (!consume) throw new Error("no spend control on the field");
    let { x, y } = centre(consume);
    await browser.tap(x, y);
    d = await waitFor(browser, "the spend's question", (d) => alertButton(d, "是"), 10000);
    ({ x, y } = centre(alertButton(d, "是")));
    await sleep(300);
    await browser.tap(x, y);
    const held = await paused;
    check(held.request.url.includes(SPEND) && held.responseStatusCode === 200,
          `the spend's reply held (status ${held.responseStatusCode})`);
    check(hearts(uid) === heartsBefore - 1, "the heart left the account on the server");

    // The reload, the reply never handed to the game.
    // Reloaded while the reply is still held (letting the domain go first would release it).
    await browser.reload();
    await browser.send("Fetch.disable");
    await waitFor(browser, "the game after the reload", (d) => d.scene === "play", 60000);
    // The journal's replay settles the record: the folder empties.
    let records = null;
    for (let i = 0; i < 300; i++) {
      records = await journal(browser).catch(() => null);
      if (Array.isArray(records) && records.length === 0) break;
      await sleep(100);
    }
    check(Array.isArray(records) && records.length === 0, `the journal folder ends empty (${JSON.stringify(records)})`);
    await sleep(1000);
    const heartsAfter = hearts(uid);
    const after = await save(browser);
    if (!Number.isInteger(heartsAfter) || !Number.isInteger(after.potion))
      throw new Error(`no account or field to judge: hearts ${heartsAfter}, flowers ${after.potion}`);
    const refilled = after.potion === limit;
    const cameBack = heartsAfter === heartsBefore;
    console.log(`hearts ${heartsBefore} -> ${heartsAfter}; flowers ${potionBefore} -> ${after.potion} of ${limit}`);
    check(refilled || cameBack, "the heart refilled the field or came back");
    check(!(refilled && cameBack), "not both: refilled and came back");
    check(heartsAfter === heartsBefore || heartsAfter === heartsBefore - 1, `at most one heart moved (${heartsAfter})`);
    let shown = null;
    for (let i = 0; i < 100 && shown !== heartsAfter; i++) {
      try { shown = JSON.parse((await documentText(browser, "userInfo.text")) || "{}").item; } catch (e) {}
      if (shown !== heartsAfter) await sleep(100);
    }
    check(shown === heartsAfter, `the game holds the server's count of hearts (${shown})`);
    const ledger = admin("check-ledger");
    check(ledger.status === 0, `the server's ledger adds up: ${ledger.text.replace(/\s+/g, " ").slice(0, 300)}`);
    check((await journal(browser)).length === 0, "the journal stays empty");
  }, () => failures);
}

main();
