// The page of heaptest --html, and the page of a heap damaged on purpose that a small program
// writes through the library's recorder, in headless Chromium, driven by playwright-core.
//
// One run writes its text dump (with --summary's lines) and its page. For each (iteration, node)
// of a table the page is opened by a deep link and by the slider (and an arrow key), the block
// pointed at in a range zoomed onto it, and the facts it shows are checked against the text
// dump's line of that node. A click and a tap choose a block, the keys walk the blocks in address
// order and Enter chooses; up and down leave the dump as it is. The comment table is --summary's
// tally; choosing a comment marks exactly the blocks whose lines carry it; a comparison of two
// dumps counts the blocks added, released and moved as the two text dumps do; a serial link
// chooses the block of that serial; a link to a dump the page did not keep opens the nearest kept
// one and says so. The damaged heap's page opens on its failure with the block the report names
// chosen, and lists every verdict other than OK of the dump on show as the text dump has them; so
// does the page that ZOHEAP_OPTIONS page= writes of a program that dies of a fault in its global
// heap.
// At 390 and 360 pixels wide nothing overflows the window and the heap keeps its width; an error
// report with a line of 4000 bytes wraps. No message reaches the console, no request leaves the
// page, and a screenshot goes to OUTDIR/heap-view.png.
//
// usage: node page_test.mjs HEAPTEST ERRORS_LNG OUTDIR DAMAGED_HEAP
// Exits 0 when every check passes, 1 when one fails, 77 (skipped) without Chromium on PATH or
// the playwright-core package (tests/browser: npm install), unless CI=true, where both must be.

import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [heaptest, errorsLng, outdir, damagedHeap] = process.argv.slice(2).map((a) => path.resolve(a));
const iterations = 300000; // 295 dumps, of which the page keeps the loop's every second
// Moments of the run and a node at each: the program's own first block, the region's last, test
// blocks and free ones, the first kept iteration dump and the last.
const table = [
  [0, 1],
  [2048, 0],
  [10240, 3],
  [100352, 151],
  [204800, 42],
  [296960, 299],
];

function unavailable(why) {
  console.log(`browser.page: ${why}`);
  process.exit(process.env.CI === "true" ? 1 : 77);
}

function chromiumOnPath() {
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(folder, "chromium");
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  return null;
}

const executablePath = chromiumOnPath();
if (executablePath === null) {
  unavailable("skipped: no chromium on PATH (Debian: apt-get install chromium)");
}
let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  unavailable("skipped: playwright-core is not installed (npm install in tests/browser)");
}

const failures = [];
function check(condition, what) {
  if (!condition) {
    failures.push(what);
  }
  return condition;
}
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// ---- the runs --------------------------------------------------------------------------------

const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zo-browser-"));
fs.copyFileSync(errorsLng, path.join(folder, "errors.lng"));
fs.mkdirSync(outdir, { recursive: true });

function runProgram(program, cwd, ...args) {
  return execFileSync(program, args, { cwd, maxBuffer: 1 << 30, stdio: ["ignore", "pipe", "pipe"] });
}

// The text output's dumps by their heading ("after N iterations", or a recorder's "moment LABEL"):
// a Map from the heading to { lines: Map from node to its line, summary }.
function textDumps(text) {
  const dumps = new Map();
  let dump = null;
  for (const line of text.split("\n")) {
    const heading = /^(after \d+ iterations|moment .*)$/.exec(line);
    if (heading) {
      dump = { lines: new Map(), summary: null };
      dumps.set(heading[1], dump);
    } else if (line.startsWith("free list at ") || line === "") {
      continue;
    } else if (dump && /^ *\d+: /.test(line)) {
      dump.lines.set(Number(line.slice(0, line.indexOf(":"))), line);
    } else if (dump && line.startsWith("summary: ")) {
      dump.summary = line;
    } else {
      dump = null;
    }
  }
  return dumps;
}
const loopDump = (dumps, n) => dumps.get(`after ${n} iterations`);

// A text dump line's fields as the page names them.
const verdicts = ["OK (first node)", "OK (last node)", "OK", "pointer error", "region error",
  "forward pointer mismatch", "back pointer mismatch"];
function fieldsOf(line) {
  const m = /^ *(\d+): ([0-9a-f]+) ([+-]) +(\d+) +(\d+) +-?\d+ +-?\d+ {2}(.*)$/.exec(line);
  const verdict = verdicts.find((v) => m[6].startsWith(v));
  const comment = m[6].slice(Math.max(17, verdict.length) + 1);
  return { node: m[1], address: m[2], size: m[4], serial: m[5], verdict, comment: comment || "(none)" };
}
const inUseBlocks = (dump) => [...dump.lines.values()].map(fieldsOf).filter((f) => f.serial !== "0");

const text = runProgram(heaptest, folder, "--iterations", String(iterations), "--summary", "--html", "page.html")
  .toString("latin1");
const dumps = textDumps(text);
const pageUrl = pathToFileURL(path.join(folder, "page.html")).href;
const html = fs.readFileSync(path.join(folder, "page.html"), "utf8");
const data = JSON.parse(/<script type="application\/json" id="heap-data">(.*?)<\/script>/s.exec(html)[1]);
const keptIndex = (n) => data.kept.findIndex((k) => k.moment === "iteration" && k.at === n);

const damagedText = runProgram(damagedHeap, folder, "damaged.html").toString("latin1");
const damagedDumps = textDumps(damagedText);
const damagedUrl = pathToFileURL(path.join(folder, "damaged.html")).href;

// ---- the browser -----------------------------------------------------------------------------

const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run"],
});
const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, hasTouch: true });
const requests = [];
await context.route("**/*", (route) => {
  const url = route.request().url();
  if (url.startsWith("file:")) {
    return route.continue();
  }
  requests.push(url);
  return route.abort();
});
const page = await context.newPage();
const messages = [];
page.on("console", (m) => messages.push(`console ${m.type()}: ${m.text()}`));
page.on("pageerror", (e) => messages.push(`page error: ${e.message}`));

async function open(url, hash = "") {
  await page.goto("about:blank");
  await page.goto(url + hash);
  await page.waitForFunction(() => document.body.dataset.ready === "1");
}

const shown = async (id) => (await page.textContent("#" + id)).trim();

async function checkShown(where, line) {
  const want = fieldsOf(line);
  const got = {};
  for (const field of ["node", "address", "size", "serial", "verdict", "comment"]) {
    got[field] = await shown("f-" + field);
  }
  check(same(got, want), `${where}: shows ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
  const shownLine = await page.textContent("#f-line");
  check(shownLine === line, `${where}: shows the line ${JSON.stringify(shownLine)}, not ${JSON.stringify(line)}`);
}

async function zoomOnto(line) {
  const { address, size } = fieldsOf(line);
  const start = parseInt(address, 16);
  await page.fill("#zoom-from", Math.max(0, start - 32).toString(16));
  await page.fill("#zoom-to", (start + Number(size) + 32).toString(16));
  await page.click("#zoom-apply");
}

// ---- deep links, the slider, pointing --------------------------------------------------------

for (const [n, node] of table) {
  const line = loopDump(dumps, n)?.lines.get(node);
  const index = keptIndex(n);
  if (!check(line !== undefined && index >= 0, `the table's (${n}, ${node}) is no node of a kept dump`)) {
    continue;
  }
  await open(pageUrl, `#iteration=${n}&node=${node}`);
  check(await shown("moment-label") === `after ${n} iterations`, `#iteration=${n} opens ${await shown("moment-label")}`);
  check(await page.inputValue("#slider") === String(index), `#iteration=${n}: the slider is not at ${index}`);
  await checkShown(`#iteration=${n}&node=${node}`, line);
  await open(pageUrl);
  const before = index > 0 ? index - 1 : index + 1;
  await page.fill("#slider", String(before));
  await page.focus("#slider");
  await page.keyboard.press(index > 0 ? "ArrowRight" : "ArrowLeft");
  check(await shown("moment-label") === `after ${n} iterations`, `the slider at ${index} shows ${await shown("moment-label")}`);
  check(page.url().endsWith(`#iteration=${n}`), `the slider at ${index} links ${page.url()}`);
  await zoomOnto(line);
  check(page.url().includes("&from="), `a zoom does not go into the link ${page.url()}`);
  await page.hover(`#heap-view rect.block[data-node="${node}"]`);
  check(await shown("block-title") === `Pointed at: node ${node}`, `pointing at node ${node}: ${await shown("block-title")}`);
  await checkShown(`after ${n} iterations, pointing at node ${node}`, line);
}

// A step leaves no block of the dump before in the panel: the block under the pointer is the
// new dump's, and the panel keeps its height.
{
  const [n] = table[3];
  await open(pageUrl, `#iteration=${n}`);
  await page.click("#zoom-reset");
  const box = await page.locator("#heap-view rect.block").nth(40).boundingBox();
  const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(at.x, at.y);
  const height = await page.evaluate(() => document.getElementById("block").getBoundingClientRect().height);
  await page.focus("#slider");
  await page.keyboard.press("ArrowRight");
  const node = await page.evaluate(({ x, y }) => document.elementFromPoint(x, y).getAttribute("data-node"), at);
  const title = await shown("block-title");
  check(node === null ? title === "Block" : title === `Pointed at: node ${node}`,
    `after a step the panel shows "${title}" with node ${node} under the pointer`);
  const after = await page.evaluate(() => document.getElementById("block").getBoundingClientRect().height);
  check(after === height, `the block panel's height went from ${height} to ${after}`);
}

// A drag across the heap draws its band as it goes and zooms onto it.
{
  await open(pageUrl, `#iteration=${table[1][0]}`);
  const box = await page.locator("#heap-view").boundingBox();
  const from = await page.inputValue("#zoom-from");
  await page.mouse.move(box.x + box.width * 0.3, box.y + 10);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.5, box.y + 10, { steps: 5 });
  const bands = (await page.$$("#heap-view rect.band")).length;
  await page.mouse.up();
  check(bands > 0, "a drag draws no band");
  check(await page.inputValue("#zoom-from") !== from && (await page.$$("#heap-view rect.band")).length === 0,
    `a drag zooms to ${await page.inputValue("#zoom-from")}-${await page.inputValue("#zoom-to")}`);
}

// ---- choosing: a click, a tap, the keys --------------------------------------------------------

{
  const [n, node] = table[2];
  const line = loopDump(dumps, n).lines.get(node);
  await open(pageUrl, `#iteration=${n}`);
  await zoomOnto(line);
  await page.click(`#heap-view rect.block[data-node="${node}"]`);
  await page.mouse.move(1, 1);
  check(await shown("block-title") === `Chosen: node ${node}`, `a click on node ${node}: ${await shown("block-title")}`);
  check(page.url().includes(`node=${node}`), `a click on node ${node} links ${page.url()}`);
  await checkShown(`a click on node ${node}`, line);
  await open(pageUrl, `#iteration=${n}`);
  await zoomOnto(line);
  await page.tap(`#heap-view rect.block[data-node="${node}"]`);
  check(await shown("block-title") === `Chosen: node ${node}`, `a tap on node ${node}: ${await shown("block-title")}`);
}

{
  // From the first block of the range, right arrows go along the blocks in address order.
  const [n] = table[4];
  const byAddress = [...loopDump(dumps, n).lines.values()].map(fieldsOf)
    .sort((a, b) => parseInt(a.address, 16) - parseInt(b.address, 16));
  await open(pageUrl, `#iteration=${n}`);
  await page.focus("#heap-view");
  const walked = [];
  for (let i = 0; i < 5; ++i) {
    await page.keyboard.press("ArrowRight");
    walked.push((await shown("block-title")).replace(/^Pointed at: node /, ""));
  }
  check(same(walked, byAddress.slice(0, 5).map((f) => f.node)), `the right arrow walks ${walked}, not in address order`);
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("Enter");
  await page.mouse.move(1, 1);
  const want = byAddress[3].node;
  check((await shown("block-title")).endsWith(`node ${want}`) && page.url().includes(`node=${want}`),
    `Enter chooses ${await shown("block-title")}, not node ${want}`);
  for (const key of ["ArrowDown", "PageDown", "ArrowUp"]) {
    await page.keyboard.press(key);
  }
  check(await shown("moment-label") === `after ${n} iterations`, `up and down on the heap step to ${await shown("moment-label")}`);
  await page.keyboard.press("Shift+ArrowRight");
  check(await page.inputValue("#slider") === String(keptIndex(n) + 1), "Shift with the right arrow does not step");
  await page.keyboard.press("End");
  check((await shown("moment-label")).startsWith("final"), `End shows ${await shown("moment-label")}`);
}

// ---- who owns the heap ---------------------------------------------------------------------------

// The rows with blocks in use are --summary's tally of the dump, in its order.
for (const [n] of [table[0], table[5]]) {
  await open(pageUrl, `#iteration=${n}`);
  const rows = await page.$$eval("#comment-table tbody tr", (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  const tally = rows.filter((r) => r[1] !== "0").map((r) => `${r[0]} ${r[1]}/${r[2]}`).join(", ");
  const summary = loopDump(dumps, n).summary.replace(/^.*comments \(blocks\/bytes\): /, "");
  check(tally === summary, `after ${n} iterations the comment table is "${tally}", not --summary's "${summary}"`);
}

// Choosing a comment marks the blocks whose lines carry it: by its row and by a block's comment.
async function markedNodes() {
  const nodes = await page.$$eval("#heap-view rect.marked", (rects) => rects.map((r) => r.getAttribute("data-node")));
  return [...new Set(nodes)].map(Number).sort((a, b) => a - b);
}
function nodesCarrying(n, comment) {
  return [...loopDump(dumps, n).lines].filter(([, line]) => fieldsOf(line).comment === comment)
    .map(([node]) => node).sort((a, b) => a - b);
}
const [lastN] = table[table.length - 1];
for (const comment of ["original", "this is a use comment", "(none)"]) {
  await open(pageUrl, `#iteration=${lastN}`);
  await page.click("#zoom-reset");
  await page.click(`#comment-table tbody tr:has(td:text-is("${comment}"))`);
  const want = nodesCarrying(lastN, comment);
  const got = await markedNodes();
  check(want.length > 0 && same(got, want), `choosing "${comment}" marks ${got.length} blocks, not the ${want.length} carrying it`);
  check(page.url().includes("comment="), `choosing "${comment}" does not go into the link ${page.url()}`);
}
await open(pageUrl, `#iteration=${lastN}&node=1`);
await page.click("#zoom-reset");
await page.click("#f-comment");
check(same(await markedNodes(), nodesCarrying(lastN, "old-style malloc()")), "the comment of node 1 does not mark the blocks carrying it");

// ---- comparing two dumps, finding a block -------------------------------------------------------

// The text dumps' own count: blocks in use are the same block when serial and start agree; a
// serial in use then at another start moved.
function textChanges(then, now) {
  const key = (f) => f.serial + ":" + f.address;
  const before = new Map(inUseBlocks(then).map((f) => [key(f), f]));
  const after = inUseBlocks(now);
  const keys = new Set(after.map(key));
  const bySerial = new Map([...before.values()].map((f) => [f.serial, f]));
  let moved = 0;
  const gone = new Set();
  let added = 0;
  for (const f of after) {
    if (before.has(key(f))) {
      continue;
    }
    const earlier = bySerial.get(f.serial);
    if (earlier && !keys.has(key(earlier))) {
      moved += 1;
      gone.add(key(earlier));
    } else {
      added += 1;
    }
  }
  const released = [...before.keys()].filter((k) => !keys.has(k) && !gone.has(k)).length;
  return { added, released, moved };
}
for (const [now, then] of [[table[3][0], table[2][0]], [table[2][0], table[0][0]]]) {
  await open(pageUrl, `#iteration=${now}&compare=${then}`);
  const kinds = await page.$$eval("#change-list tbody tr", (trs) => trs.map((tr) => tr.cells[0].textContent));
  const got = { added: 0, released: 0, moved: 0 };
  kinds.forEach((k) => { got[k] += 1; });
  const want = textChanges(loopDump(dumps, then), loopDump(dumps, now));
  check(same(got, want), `comparing ${now} with ${then}: ${JSON.stringify(got)}, the text dumps ${JSON.stringify(want)}`);
  check(await page.isVisible("#changes") && (await shown("compare-summary")).startsWith(`${want.added} block`),
    `comparing ${now} with ${then} says "${await shown("compare-summary")}"`);
}

// A serial link chooses the block of that serial; so does finding it.
{
  const [n] = table[4];
  const f = inUseBlocks(loopDump(dumps, n))[7];
  await open(pageUrl, `#iteration=${n}&serial=${f.serial}`);
  check(await shown("block-title") === `Chosen: node ${f.node}` && await shown("f-serial") === f.serial,
    `#serial=${f.serial} chooses ${await shown("block-title")}, not node ${f.node}`);
  check((await page.$$("#marks i.m-lives")).length > 0, "the kept dumps the chosen block lives in are not marked");
  await open(pageUrl, `#iteration=${n}`);
  await page.fill("#find-text", f.serial);
  await page.click("#find-apply");
  check(await shown("block-title") === `Chosen: node ${f.node}`, `finding serial ${f.serial} chooses ${await shown("block-title")}`);
}

// A dump the page did not keep: the nearest kept one, and a note.
await open(pageUrl, "#iteration=3000&node=1");
check(await shown("moment-label") === "after 2048 iterations", `#iteration=3000 opens ${await shown("moment-label")}`);
check((await shown("note")).includes("nearest"), "#iteration=3000 says nothing of the dump it shows");

// ---- the damaged heap: its failure first, its damage listed ----------------------------------------

{
  await open(damagedUrl);
  check(await page.isVisible("#error-report"), "the damaged heap's page shows no error report");
  const reportTop = await page.evaluate(() => document.getElementById("error-report").getBoundingClientRect().top);
  check(reportTop < 400, `the error report stands ${reportTop} px down, not on the first screen`);
  const failure = damagedDumps.get("moment the failure");
  const below = /the block below is (\d+):/.exec(damagedText)[1];
  check(await shown("block-title") === `Chosen: node ${below}`, `the failure's page opens with ${await shown("block-title")}, not node ${below}`);
  check((await page.$$("#heap-view rect.fact")).length > 0, "the block the report names is not marked");
  const listed = await page.$$eval("#damage-table tbody tr", (trs) => trs.map((tr) => tr.cells[0].textContent + " " + tr.cells[1].textContent));
  const want = [...failure.lines.values()].map(fieldsOf).filter((f) => !f.verdict.startsWith("OK")).map((f) => f.node + " " + f.verdict);
  check(want.length === 3 && same(listed, want), `the failure's damage lists ${listed}, not ${want}`);
  check((await page.$$("#heap-view rect.damage")).length > 0, "the damage is not marked on the heap");
  // Each damaged block's line, its broken links and size among it, as the text dump has it.
  for (const [i, line] of [...failure.lines.values()].filter((l) => !fieldsOf(l).verdict.startsWith("OK")).entries()) {
    await page.click(`#damage-table tbody tr:nth-child(${i + 1})`);
    await page.mouse.move(1, 1);
    await checkShown(`the damaged node ${fieldsOf(line).node}`, line);
  }
  check((await page.$$("#marks i.m-damage")).length === 3, "the timeline does not mark where each damage appeared");
  await open(damagedUrl, "#moment=2");
  check(await shown("moment-label") === "a size overwritten", `#moment=2 shows ${await shown("moment-label")}`);
  const sized = await page.$$eval("#damage-table tbody tr", (trs) => trs.map((tr) => tr.cells[1].textContent));
  check(same(sized, ["region error"]), `the overwritten size lists ${sized}`);
}

// The page that ZOHEAP_OPTIONS page= writes of a program whose global heap refuses a pointer and
// which dies of it: the page opens on the fault, the block the report names chosen.
{
  const died = spawnSync(damagedHeap, ["--global"], {
    cwd: folder, env: { ...process.env, ZOHEAP_OPTIONS: "page=global.html,record_every=5" } });
  const writer = /the writer is node (\d+)/.exec(died.stdout.toString())?.[1];
  check(died.signal === "SIGABRT" && writer !== undefined, `damaged_heap --global ended with ${died.status} ${died.signal}`);
  await open(pathToFileURL(path.join(folder, "global.html")).href);
  check(await shown("moment-label") === "memory failure: BadPtr1", `the option's page opens on ${await shown("moment-label")}`);
  check(await shown("block-title") === `Chosen: node ${writer}`, `the option's page chooses ${await shown("block-title")}, not node ${writer}`);
  check((await shown("error-report")).startsWith("memory failure: BadPtr1"), "the option's page shows no report");
  // Recorded at the start and at the fault alone, the run's summary names its one moment once.
  spawnSync(damagedHeap, ["--global"], { cwd: folder, env: { ...process.env, ZOHEAP_OPTIONS: "page=two.html" } });
  await open(pathToFileURL(path.join(folder, "two.html")).href);
  check(await shown("summary") === "2 moments recorded, at the start.", `the summary of two moments: ${await shown("summary")}`);
}

// ---- any screen ---------------------------------------------------------------------------------

// At 1024 pixels the addresses keep a readable size; at 390 and 360 nothing overflows the window
// and the heap keeps its width.
await page.setViewportSize({ width: 1024, height: 800 });
await open(pageUrl, `#iteration=${lastN}`);
const labelSize = await page.evaluate(() => {
  const label = document.querySelector("#heap-view text");
  return label.getBoundingClientRect().height;
});
check(labelSize >= 10, `the heap's address labels are ${labelSize} px high at 1024 px`);
for (const width of [390, 360]) {
  await page.setViewportSize({ width, height: 800 });
  for (const url of [pageUrl + `#iteration=${lastN}&node=3`, damagedUrl]) {
    await open(url);
    const size = await page.evaluate(() => ({
      document: document.documentElement.scrollWidth, heap: document.getElementById("heap-view").clientWidth }));
    check(size.document <= width && size.heap > width / 2, `at ${width} px: ${JSON.stringify(size)} for ${url}`);
  }
}
await page.setViewportSize({ width: 1280, height: 900 });

// ---- the screenshot, and error reports ------------------------------------------------------------

runProgram(heaptest, folder, "--iterations", "100000", "--html", "shot.html");
await open(pathToFileURL(path.join(folder, "shot.html")).href, "#iteration=50176&node=55");
await page.click('#comment-table tbody tr:has(td:text-is("this is a use comment"))');
await page.screenshot({ path: path.join(outdir, "heap-view.png"), fullPage: true });

// A run that a damaged language file ends: the page shows the text's error report; one whose
// report has a line of 4000 bytes wraps it.
fs.writeFileSync(path.join(folder, "errors.lng"), 'English: "unknown error\n');
const damaged = runProgram(heaptest, folder, "--html", "error.html");
await open(pathToFileURL(path.join(folder, "error.html")).href);
const report = damaged.subarray(damaged.indexOf(0x10) + 1).toString("latin1");
const shownReport = await page.textContent("#error-report");
check(await page.isVisible("#error-report") && shownReport === "\u25ba" + report,
  `the error report shows ${JSON.stringify(shownReport)}, not the text's ${JSON.stringify(report)}`);
fs.writeFileSync(path.join(folder, "errors.lng"), 'English: "' + "x".repeat(4000) + "\n");
runProgram(heaptest, folder, "--html", "long.html");
await open(pathToFileURL(path.join(folder, "long.html")).href);
const wide = await page.evaluate(() => ({
  document: document.documentElement.scrollWidth, report: document.getElementById("error-report").textContent.length }));
check(wide.report > 4000 && wide.document <= 1280, `a 4000-byte report line makes the page ${wide.document} px wide`);

await browser.close();
fs.rmSync(folder, { recursive: true, force: true });

check(messages.length === 0, `the console got: ${messages.slice(0, 5).join("; ")}`);
check(requests.length === 0, `the page asked for: ${requests.slice(0, 5).join(", ")}`);
for (const failure of failures) {
  console.log("browser.page:", failure);
}
console.log(`browser.page: ${table.length} deep links and slider positions; ${failures.length} failures`);
process.exit(failures.length === 0 ? 0 : 1);
