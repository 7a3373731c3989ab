// How long the page of heaptest --html takes to open in headless Chromium, and to step from one
// kept dump to the next.
//
// For each iteration count (1,048,576 and 16,777,216 unless told), writes the page of
// `heaptest --iterations N`, then opens it R times in a fresh page of one browser, each time
// timing from the navigation's start until the page's script has drawn the first dump (the page
// marks its body data-ready="1") and until it has drawn the plots too (data-plots="1"), and then
// steps the slider S times through the kept dumps, each
// step timed from the slider's input to the next animation frame (the frame that shows it). It
// prints each page's size and the median and spread of the times: open by the browser's clock
// (performance.now() when ready, and when the plots are) and by the wall clock around the
// navigation, and a step.
// Chromium is the one on PATH, driven by the playwright-core of tests/browser (npm install there,
// or scripts/setup-debian ci). Pin it to a core as the other benchmarks:
//   taskset -c C node bench/page_open.mjs ...
//
// usage: node bench/page_open.mjs HEAPTEST ERRORS_LNG [ITERATIONS[,ITERATIONS...]] [ROUNDS] [STEPS]

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const { chromium } = await import(new URL("../tests/browser/node_modules/playwright-core/index.mjs", import.meta.url));
const [heaptest, errorsLng] = process.argv.slice(2, 4).map((a) => path.resolve(a));
const counts = (process.argv[4] ?? "1048576,16777216").split(",").map(Number);
const rounds = Number(process.argv[5] ?? 11);
const steps = Number(process.argv[6] ?? 40);

const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zo-page-open-"));
fs.copyFileSync(errorsLng, path.join(folder, "errors.lng"));
const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run"],
});

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values) => `${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)} ms`;

// Each step: the slider moved on by one kept dump, timed until the frame after the page drew it.
function stepThrough(count) {
  return new Promise((resolve) => {
    const slider = document.getElementById("slider");
    const times = [];
    let left = count;
    function next() {
      if (left-- === 0) {
        resolve(times);
        return;
      }
      const start = performance.now();
      slider.value = String((Number(slider.value) + 1) % (Number(slider.max) + 1));
      slider.dispatchEvent(new Event("input"));
      requestAnimationFrame(() => {
        times.push(performance.now() - start);
        setTimeout(next, 0);
      });
    }
    next();
  });
}

for (const iterations of counts) {
  const pagePath = path.join(folder, `page-${iterations}.html`);
  execFileSync(heaptest, ["--iterations", String(iterations), "--html", pagePath],
    { cwd: folder, stdio: ["ignore", "ignore", "inherit"] });
  const bytes = fs.statSync(pagePath).size;
  const inBrowser = [];
  const plotted = [];
  const wall = [];
  const stepped = [];
  for (let r = 0; r < rounds; ++r) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    const start = performance.now();
    await page.goto(pathToFileURL(pagePath).href);
    await page.waitForFunction(() => document.body.dataset.ready === "1");
    wall.push(performance.now() - start);
    inBrowser.push(await page.evaluate(() => performance.now()));
    await page.waitForFunction(() => document.body.dataset.plots === "1");
    plotted.push(await page.evaluate(() => performance.now()));
    stepped.push(...await page.evaluate(stepThrough, steps));
    await page.close();
  }
  console.log(`heaptest --iterations ${iterations} --html: ${(bytes / 1e6).toFixed(2)} MB (${bytes} bytes)`);
  console.log(`  opened ${rounds} times in Chromium ${browser.version()}:`);
  console.log(`    until drawn, by the browser's clock: median ${median(inBrowser).toFixed(0)} ms (${spread(inBrowser)})`);
  console.log(`    the plots drawn too, browser's clock: median ${median(plotted).toFixed(0)} ms (${spread(plotted)})`);
  console.log(`    around the navigation, wall clock:   median ${median(wall).toFixed(0)} ms (${spread(wall)})`);
  console.log(`  ${stepped.length} steps to the next kept dump, until the next frame: median ${median(stepped).toFixed(1)} ms (${spread(stepped)})`);
}
await browser.close();
fs.rmSync(folder, { recursive: true, force: true });
