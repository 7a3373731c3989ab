// How long the page of heaptest --html takes to open in headless Chromium.
//
// Writes the page of `heaptest --iterations N` (1,048,576 unless told), then opens it R times in
// a fresh page of one browser, each time timing from the navigation's start until the page's
// script has drawn the first dump (the page marks its body data-ready="1"), and prints the page's
// size and the median and spread of the times: by the browser's clock (performance.now() when
// ready) and by the wall clock around the navigation. Chromium is the one on PATH, driven by the
// playwright-core of tests/browser (npm install there, or scripts/setup-debian ci). Pin it to a
// core as the other benchmarks: taskset -c C node bench/page_open.mjs ...
//
// usage: node bench/page_open.mjs HEAPTEST ERRORS_LNG [ITERATIONS] [ROUNDS]

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const { chromium } = await import(new URL("../tests/browser/node_modules/playwright-core/index.mjs", import.meta.url));
const [heaptest, errorsLng] = process.argv.slice(2, 4).map((a) => path.resolve(a));
const iterations = Number(process.argv[4] ?? 1048576);
const rounds = Number(process.argv[5] ?? 11);

const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zo-page-open-"));
fs.copyFileSync(errorsLng, path.join(folder, "errors.lng"));
execFileSync(heaptest, ["--iterations", String(iterations), "--html", "page.html"],
  { cwd: folder, stdio: ["ignore", "ignore", "inherit"] });
const pagePath = path.join(folder, "page.html");
const bytes = fs.statSync(pagePath).size;

const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run"],
});
const inBrowser = [];
const wall = [];
for (let r = 0; r < rounds; ++r) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const start = performance.now();
  await page.goto(pathToFileURL(pagePath).href);
  await page.waitForFunction(() => document.body.dataset.ready === "1");
  wall.push(performance.now() - start);
  inBrowser.push(await page.evaluate(() => performance.now()));
  await page.close();
}
await browser.close();
fs.rmSync(folder, { recursive: true, force: true });

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values) => `${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)} ms`;
console.log(`heaptest --iterations ${iterations} --html: ${(bytes / 1e6).toFixed(2)} MB (${bytes} bytes)`);
console.log(`opened ${rounds} times in Chromium ${browser.version()}:`);
console.log(`  until drawn, by the browser's clock: median ${median(inBrowser).toFixed(0)} ms (${spread(inBrowser)})`);
console.log(`  around the navigation, wall clock:   median ${median(wall).toFixed(0)} ms (${spread(wall)})`);
