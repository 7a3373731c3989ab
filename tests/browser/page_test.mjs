// The page of heaptest --html in headless Chromium, driven by playwright-core.
//
// One run writes its text dump and its page. For each (iteration, node) of a table the page is
// opened by a deep link and by the slider (and an arrow key), the block pointed at in a range
// zoomed onto it, and the facts it shows are checked against the text dump's line of that node.
// Choosing a comment marks exactly the blocks whose lines carry it. A link to a dump the page did
// not keep opens the nearest kept one and says so; the page of a run that a damaged language file
// ends shows the error report as the text does. No message reaches the console, no request
// leaves the page, and a screenshot goes to OUTDIR/heap-view.png.
//
// usage: node page_test.mjs HEAPTEST ERRORS_LNG OUTDIR
// Exits 0 when every check passes, 1 when one fails, 77 (skipped) without Chromium on PATH or
// the playwright-core package (tests/browser: npm install), unless CI=true, where both must be.

import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [heaptest, errorsLng, outdir] = process.argv.slice(2).map((a) => path.resolve(a));
const iterations = 300000; // 295 dumps, of which the page keeps every second
// Moments of the run and a node at each: the program's own first block, the region's last, test
// blocks and free ones, the first kept iteration dump and the last.
const table = [
  [1024, 1],
  [1024, 0],
  [11264, 3],
  [101376, 150],
  [205824, 42],
  [297984, 299],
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

// ---- the run ---------------------------------------------------------------------------------

const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zo-browser-"));
fs.copyFileSync(errorsLng, path.join(folder, "errors.lng"));
fs.mkdirSync(outdir, { recursive: true });

function runHeaptest(cwd, ...args) {
  return execFileSync(heaptest, args, { cwd, maxBuffer: 1 << 30, stdio: ["ignore", "pipe", "pipe"] });
}

// The text output's node lines per dump after N iterations: a Map from N to a Map from node to
// its line, without the line end.
function textDumps(text) {
  const dumps = new Map();
  let lines = null;
  for (const line of text.split("\n")) {
    const after = /^after (\d+) iterations$/.exec(line);
    if (after) {
      lines = new Map();
      dumps.set(Number(after[1]), lines);
    } else if (line.startsWith("free list at ") || line === "") {
      continue;
    } else if (lines && /^ *\d+: /.test(line)) {
      lines.set(Number(line.slice(0, line.indexOf(":"))), line);
    } else {
      lines = null;
    }
  }
  return dumps;
}

// A text dump line's fields as the page names them.
const verdicts = ["OK (first node)", "OK (last node)", "OK", "pointer error", "region error",
  "forward pointer mismatch", "back pointer mismatch"];
function fieldsOf(line) {
  const m = /^ *(\d+): ([0-9a-f]+) ([+-]) +(\d+) +(\d+) +-?\d+ +-?\d+ {2}(.*)$/.exec(line);
  const verdict = verdicts.find((v) => m[6].startsWith(v));
  const comment = m[6].slice(Math.max(17, verdict.length) + 1);
  return { node: m[1], address: m[2], size: m[4], serial: m[5], verdict, comment: comment || "(none)" };
}

const text = runHeaptest(folder, "--iterations", String(iterations), "--html", "page.html").toString("latin1");
const dumps = textDumps(text);
const pagePath = path.join(folder, "page.html");
const pageUrl = pathToFileURL(pagePath).href;
const html = fs.readFileSync(pagePath, "utf8");
const data = JSON.parse(/<script type="application\/json" id="heap-data">(.*?)<\/script>/s.exec(html)[1]);
const keptIndex = (n) => data.dumps.findIndex((k) => data.run.dump[k.dump] === "iteration" && data.run.iteration[k.dump] === n);

// ---- the browser -----------------------------------------------------------------------------

const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run"],
});
const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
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

async function open(hash) {
  await page.goto("about:blank");
  await page.goto(pageUrl + hash);
  await page.waitForFunction(() => document.body.dataset.ready === "1");
}

const shown = async (id) => (await page.textContent("#" + id)).trim();

async function checkShown(where, line) {
  const want = fieldsOf(line);
  const got = {};
  for (const field of ["node", "address", "size", "serial", "verdict", "comment"]) {
    got[field] = await shown("f-" + field);
  }
  check(JSON.stringify(got) === JSON.stringify(want), `${where}: shows ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
  const shownLine = await page.textContent("#f-line");
  check(shownLine === line, `${where}: shows the line ${JSON.stringify(shownLine)}, not ${JSON.stringify(line)}`);
}

for (const [n, node] of table) {
  const line = dumps.get(n)?.get(node);
  const index = keptIndex(n);
  if (!check(line !== undefined && index >= 0, `the table's (${n}, ${node}) is no node of a kept dump`)) {
    continue;
  }
  // By deep link.
  await open(`#iteration=${n}&node=${node}`);
  check(await shown("moment-label") === `after ${n} iterations`, `#iteration=${n} opens ${await shown("moment-label")}`);
  check(await page.inputValue("#slider") === String(index), `#iteration=${n}: the slider is not at ${index}`);
  await checkShown(`#iteration=${n}&node=${node}`, line);
  // By the slider and an arrow key, then pointing at the block in a range zoomed onto it.
  await open("");
  const before = index > 0 ? index - 1 : index + 1;
  await page.fill("#slider", String(before));
  await page.focus("#slider");
  await page.keyboard.press(index > 0 ? "ArrowRight" : "ArrowLeft");
  check(await shown("moment-label") === `after ${n} iterations`, `the slider at ${index} shows ${await shown("moment-label")}`);
  check(page.url().endsWith(`#iteration=${n}`), `the slider at ${index} links ${page.url()}`);
  const { address, size } = fieldsOf(line);
  const start = parseInt(address, 16);
  await page.fill("#zoom-from", (start - 32).toString(16));
  await page.fill("#zoom-to", (start + Number(size) + 32).toString(16));
  await page.click("#zoom-apply");
  await page.hover(`#heap-view rect.block[data-node="${node}"]`);
  check(await shown("block-title") === `Pointed at: node ${node}`, `pointing at node ${node}: ${await shown("block-title")}`);
  await checkShown(`after ${n} iterations, pointing at node ${node}`, line);
}

// The keys step through the dumps wherever the focus is but in a field.
await open("#iteration=1024");
await page.click("h1");
await page.keyboard.press("End");
check((await shown("moment-label")).startsWith("final"), `End shows ${await shown("moment-label")}`);
await page.keyboard.press("ArrowLeft");
check(await page.inputValue("#slider") === String(data.dumps.length - 2), "ArrowLeft from the end does not step back");

// Choosing a comment marks the blocks whose lines carry it, by the chooser and by a block's comment.
async function markedNodes() {
  const nodes = await page.$$eval("#heap-view rect.marked", (rects) => rects.map((r) => r.getAttribute("data-node")));
  return [...new Set(nodes)].map(Number).sort((a, b) => a - b);
}
function nodesCarrying(n, comment) {
  return [...dumps.get(n)].filter(([, line]) => fieldsOf(line).comment === comment).map(([node]) => node).sort((a, b) => a - b);
}
const [lastN] = table[table.length - 1];
for (const comment of ["original", "this is a use comment", "(none)"]) {
  await open(`#iteration=${lastN}`);
  await page.click("#zoom-reset");
  await page.selectOption("#comment", { label: comment === "(none)" ? "(blocks without a comment)" : comment });
  const want = nodesCarrying(lastN, comment);
  const got = await markedNodes();
  check(want.length > 0 && JSON.stringify(got) === JSON.stringify(want),
    `choosing "${comment}" marks ${got.length} blocks, not the ${want.length} carrying it`);
}
await open(`#iteration=${lastN}&node=1`);
await page.click("#zoom-reset");
await page.click("#f-comment");
check(JSON.stringify(await markedNodes()) === JSON.stringify(nodesCarrying(lastN, "old-style malloc()")),
  "the comment of node 1 does not mark the blocks carrying it");

// A dump the page did not keep: the nearest kept one, and a note.
await open("#iteration=2048&node=1");
check(await shown("moment-label") === "after 1024 iterations", `#iteration=2048 opens ${await shown("moment-label")}`);
check((await shown("note")).includes("nearest"), "#iteration=2048 says nothing of the dump it shows");

// The screenshot: a 100,000-iteration run, the comment "this is a use comment" chosen.
runHeaptest(folder, "--iterations", "100000", "--html", "shot.html");
await page.goto(pathToFileURL(path.join(folder, "shot.html")).href + "#iteration=50176&node=55");
await page.waitForFunction(() => document.body.dataset.ready === "1");
await page.selectOption("#comment", { label: "this is a use comment" });
await page.screenshot({ path: path.join(outdir, "heap-view.png"), fullPage: true });

// A run that a damaged language file ends: the page shows the text's error report.
fs.writeFileSync(path.join(folder, "errors.lng"), 'English: "unknown error\n');
const damaged = runHeaptest(folder, "--html", "error.html");
await page.goto(pathToFileURL(path.join(folder, "error.html")).href);
await page.waitForFunction(() => document.body.dataset.ready === "1");
const report = damaged.subarray(damaged.indexOf(0x10) + 1).toString("latin1");
const shownReport = await page.textContent("#error-report");
check(await page.isVisible("#error-report") && shownReport === "\u25ba" + report,
  `the error report shows ${JSON.stringify(shownReport)}, not the text's ${JSON.stringify(report)}`);

await browser.close();
fs.rmSync(folder, { recursive: true, force: true });

check(messages.length === 0, `the console got: ${messages.slice(0, 5).join("; ")}`);
check(requests.length === 0, `the page asked for: ${requests.slice(0, 5).join(", ")}`);
for (const failure of failures) {
  console.log("browser.page:", failure);
}
console.log(`browser.page: ${table.length} deep links and slider positions; ${failures.length} failures`);
process.exit(failures.length === 0 ? 0 : 1);
