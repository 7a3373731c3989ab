// ---- the page as a whole: going to a dump, choosing, drawing -------------------------------------

const slider = $("slider");
slider.max = String(Math.max(kept.length - 1, 0));

// The part of the region that blocks in use take in some dump, with a margin: where the page
// opens.
function openingEnd() {
  const end = data.region.used_end;
  return Math.min(regionEnd, end + Math.ceil((end - regionStart) / 16) + 16);
}

function go(index, fromUser) {
  if (kept.length === 0) {
    return;
  }
  state.dump = Math.max(0, Math.min(kept.length - 1, index));
  slider.value = String(state.dump);
  if (fromUser) {
    $("note").textContent = "";
  }
  changed(fromUser);
}

const step = (by) => go(state.dump + by, true);

// Something the user changed: the link follows, and the page is drawn again.
function changed(writeLink) {
  if (writeLink) {
    writeHash();
  }
  render();
}

// Widens the range drawn, if it must, so that block b is in it.
function reveal(b) {
  if (b.start >= state.from && b.start + b.size <= state.to) {
    return;
  }
  const span = Math.max(state.to - state.from, b.size * 2);
  const from = Math.max(regionStart, Math.min(regionEnd - span, b.start - Math.floor((span - b.size) / 2)));
  zoom(from, from + span);
}

// Chooses block b of the dump on show (none: lets the choice go).
function choose(b, show) {
  state.chosen = b ? { node: b.node, serial: b.serial, start: b.start } : null;
  if (b && show) {
    reveal(b);
  }
  findLives();
  changed(true);
}

function chooseComment(index) {
  state.comment = index;
  changed(true);
}

slider.addEventListener("input", () => go(Number(slider.value), true));
// Up, down, PageUp and PageDown scroll the page even on the slider; left, right, Home and End step.
slider.addEventListener("keydown", (event) => {
  const scroll = { ArrowUp: -40, ArrowDown: 40, PageUp: -0.9 * innerHeight, PageDown: 0.9 * innerHeight };
  if (event.key in scroll) {
    event.preventDefault();
    window.scrollBy(0, scroll[event.key]);
  }
});
$("previous").addEventListener("click", () => step(-1));
$("next").addEventListener("click", () => step(1));

$("zoom").addEventListener("submit", (event) => {
  event.preventDefault();
  const from = parseInt($("zoom-from").value, 16);
  const to = parseInt($("zoom-to").value, 16);
  if (Number.isFinite(from) && Number.isFinite(to) && from < to) {
    zoom(from, to);
    changed(true);
  } else {
    $("note").textContent = "a range needs two hexadecimal addresses, the first below the second";
  }
});
$("zoom-reset").addEventListener("click", () => {
  zoom(regionStart, regionEnd);
  changed(true);
});
$("zoom-used").addEventListener("click", () => {
  zoom(regionStart, openingEnd());
  changed(true);
});

// ---- the marks under the slider ------------------------------------------------------------------

// The first dump of each damage, the error, the kept dumps in which the chosen block lives and
// the dump compared with; a mark at a dump the page did not keep stands at the nearest kept one.
function drawMarks() {
  const marks = [];
  const at = (i) => kept.length > 1 ? (100 * i / (kept.length - 1)).toFixed(3) + "%" : "50%";
  const mark = (i, cls, title) => marks.push('<i class="' + cls + '" style="left: ' + at(i) + '" title="' +
    escapeMarkup(title) + '"></i>');
  for (const i of lives) {
    mark(i, "m-lives", "the chosen block lives here");
  }
  for (const d of data.damage) {
    mark(nearestKept(d.dump), "m-damage", "node " + d.node + ": " + d.verdict + ", first in dump " + (d.dump + 1));
  }
  if (errorDump() !== null) {
    mark(errorDump(), "m-error", "the error");
  }
  if (state.compare !== null) {
    mark(state.compare, "m-compare", "compared with");
  }
  $("marks").innerHTML = marks.join("");
}

// ---- drawing the dump on show --------------------------------------------------------------------

function marksOf(blocks) {
  const facts = new Set();
  if (data.error !== null && state.dump === errorDump()) {
    for (const fact of data.error.facts) {
      if (factNode(fact) !== null) {
        facts.add(factNode(fact));
      }
    }
  }
  const found = new Set(findBlocks(blocks).map((b) => b.node));
  const changes = state.compare !== null ? changesBetween(blocksOf(state.compare), blocks) : null;
  return {
    facts, found, changes,
    comment: (b) => state.comment !== -2 && b.commentIndex === state.comment,
    choosing: state.comment !== -2 || found.size > 1,
  };
}

let renderedDump = null;

function render() {
  if (kept.length === 0) {
    return;
  }
  const k = kept[state.dump];
  const blocks = blocksOf(state.dump);
  slider.value = String(state.dump);
  $("moment-label").textContent = momentText(k);
  $("dump-label").textContent = "dump " + (k.dump + 1) + " of " + dumpCount;
  $("dump-header").textContent = "free list at " + k.free_list + ", rover at " + k.rover;
  comparer.value = state.compare === null ? "" : String(state.compare);
  const marks = marksOf(blocks);
  drawHeap(blocks, marks);
  if (state.dump !== renderedDump) {
    renderedDump = state.dump;
    pointAgain();
    drawPointed();
  }
  showLegend(blocks, marks);
  showBlock();
  showDamage(blocks);
  showComments(blocks);
  showFound([...marks.found]);
  showChanges(marks.changes, state.compare !== null ? blocksOf(state.compare) : null, blocks);
  showBlockTable();
  showStatistics(k.statistics);
  drawMarks();
  markPlots();
}

// ---- opening ------------------------------------------------------------------------------------

showRun();
showError();
$("help-position").textContent = "#" + positionKey + "=N";
if (kept.length === 0) {
  for (const id of ["view", "timeline", "over-run", "owners", "blocks"]) {
    $(id).hidden = true;
  }
} else {
  // The first dump is drawn at once, at the width the picture will have on a wide screen; the
  // browser's first layout tells its real width before anything is shown, and the plots follow
  // in the next task, so the heap does not wait for them.
  readHash();
  new ResizeObserver(() => {
    if (measuredWidth() !== viewWidth) {
      viewWidth = measuredWidth();
      render();
    }
  }).observe(view);
  setTimeout(() => {
    drawPlots();
    markPlots();
    document.body.dataset.plots = "1";
  });
}
document.body.dataset.ready = "1";
