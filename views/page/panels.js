// ---- the panels beside the heap: the block, the damage, the statistics ---------------------------

const blockHint = "Point at a block to see its line; click it to choose it.";

// The block pointed at, else the chosen one; the panel keeps its height whatever it shows.
function showBlock() {
  const blocks = blocksOf(state.dump);
  const pointed = state.pointed !== null ? blocks.byNode.get(state.pointed) : undefined;
  const chosen = chosenBlock(blocks);
  const b = pointed || chosen;
  $("block-title").textContent = b ? (pointed ? "Pointed at" : "Chosen") + ": node " + b.node : "Block";
  $("block-facts").classList.toggle("empty", !b);
  if (!b && state.chosen !== null) {
    $("block-empty").textContent = "The chosen block (serial " + state.chosen.serial + " at " + hex(state.chosen.start) +
      ") does not live in this dump; the marks under the slider show where it does.";
  } else {
    $("block-empty").textContent = b ? "" : blockHint;
  }
  if (!b) {
    return;
  }
  $("f-node").textContent = String(b.node);
  $("f-address").textContent = hex(b.start).padStart(5, "0");
  $("f-size").textContent = String(b.size);
  $("f-serial").textContent = String(b.serial);
  $("f-comment").textContent = b.comment === null ? "(none)" : b.comment;
  $("f-comment").dataset.comment = String(b.commentIndex);
  $("f-verdict").textContent = b.verdict;
  $("f-line").textContent = lineOf(b);
  $("f-lives").textContent = b === chosen && b.inUse ? livesText() : "";
}

// Where the chosen block lives among the kept dumps: a mark under the slider at each. The dumps
// with a block of its serial are found in their records' text; only those are read whole.
let lives = [];
function findLives() {
  lives = [];
  if (state.chosen === null || state.chosen.serial === 0) {
    return;
  }
  const serial = new RegExp("(^|;)[a-z]\\d+,\\d+," + state.chosen.serial + ",");
  kept.forEach((k, i) => {
    if (serial.test(k.blocks) && blocksOf(i).byAddress.some((b) => sameBlock(b, state.chosen))) {
      lives.push(i);
    }
  });
}

function livesText() {
  if (lives.length === 0) {
    return "";
  }
  const first = kept[lives[0]];
  const last = kept[lives[lives.length - 1]];
  return "in " + counted(lives.length, "kept dump", "kept dumps") + ", " + shortName(first) +
    (lives.length > 1 ? " to " + shortName(last) : "");
}

$("f-comment").addEventListener("click", () => {
  chooseComment(Number($("f-comment").dataset.comment));
});

// The nodes whose verdict is not OK in the dump on show, with the dump in which each was first
// seen.
function showDamage(blocks) {
  const damaged = blocks.list.filter((b) => b.damaged);
  $("damage-none").hidden = damaged.length > 0;
  $("damage-table").hidden = damaged.length === 0;
  const body = document.createElement("tbody");
  for (const b of damaged) {
    const first = data.damage.find((d) => d.node === b.node && d.verdict === b.verdict);
    const row = tableRow([String(b.node), b.verdict, hex(b.start) + " " + (b.inUse ? "+" : "-") + " " + b.size,
      b.comment === null ? "(none)" : b.comment, first ? "dump " + (first.dump + 1) + ", " + positionText(first.at) : ""]);
    row.addEventListener("click", () => choose(b));
    body.append(row);
  }
  $("damage-table").tBodies[0].replaceWith(body);
}

function showStatistics(s) {
  $("s-in-use").textContent = counted(s.blocks_in_use, "block", "blocks") + ", " + s.bytes_in_use + " bytes";
  $("s-free").textContent = counted(s.free_blocks, "block", "blocks") + ", " + s.free_bytes + " bytes";
  $("s-largest").textContent = s.largest_free + " bytes";
  $("s-fragmentation").textContent = fragmentationOf(s).toFixed(3);
  $("s-ring").textContent = String(s.ring_nodes);
  $("s-spare").textContent = s.spare_nodes + " (lowest " + s.lowest_spare + ")";
}

// The legend of the kinds drawn and of the marks the dump on show has.
function showLegend(blocks, marks) {
  const items = [];
  const swatch = (style, cls, text) => items.push('<span><i class="swatch ' + (cls || "") + '" style="' + style + '"></i>' +
    escapeMarkup(text) + "</span>");
  if (byKind) {
    swatch("background: var(--test)", "", "test block in use");
    swatch("background: var(--own)", "", "the program's own block in use");
  } else {
    const shown = [...new Set(blocks.list.filter((b) => b.inUse).map((b) => b.commentIndex))].sort((a, b) => a - b);
    for (const c of shown.slice(0, palette.length)) {
      swatch("background: " + commentColour(c), "", c < 0 ? "no comment" : comments[c]);
    }
  }
  swatch("background: var(--free)", "", "free");
  swatch("", "outside", "not in the region");
  swatch("", "hatch", "damaged (a verdict other than OK)");
  swatch("", "underline", "the largest free block");
  swatch("border-color: var(--ink)", "outline", "chosen");
  if (marks.facts.size) {
    swatch("border-color: var(--mark)", "outline", "named by the error report");
  }
  if (marks.changes) {
    swatch("border-color: var(--added)", "outline", "added");
    swatch("border-color: var(--moved)", "outline", "moved");
    swatch("border-color: var(--released); border-style: dashed", "outline", "released (where it was)");
  }
  $("legend").innerHTML = items.join("");
}

// ---- the run as a whole: its record, its summary, its error ---------------------------------------

function showRun() {
  const run = data.run;
  const title = run && run.program !== "" ? run.program + ": the heap over a run" : "The heap over a program's run";
  $("title").textContent = title;
  document.title = title;
  if (run) {
    const table = $("run-table");
    const add = (name, value) => {
      const row = table.insertRow();
      row.insertCell().outerHTML = "<th>" + escapeMarkup(name) + "</th>";
      row.insertCell().textContent = value;
    };
    add(run.program !== "" ? "program" : "library", (run.program || "zoheap") + " " + run.version);
    for (const [name, value] of run.settings) {
      add(name, value);
    }
    if (run.program !== "") {
      add("options given", run.arguments.length ? run.arguments.join(" ") : "(none)");
    }
    $("run-record").hidden = false;
  }
  $("summary").textContent = summaryText();
  if (data.damage.length > 0) {
    const first = data.damage[0];
    $("damage-summary").hidden = false;
    $("damage-summary").textContent = "Damage: " + counted(data.damage.length, "node", "nodes") +
      (data.damage_unlisted ? " and more" : "") + " with a verdict other than OK, the first (node " + first.node +
      ", " + first.verdict + ") in dump " + (first.dump + 1) + ", " + positionText(first.at) + ".";
  }
}

function summaryText() {
  if (dumpCount === 0) {
    return "The run ended before its first dump.";
  }
  const loop = kept.filter((k) => k.moment === "iteration" || k.moment === "record");
  let text;
  if (ofStressTest) {
    text = counted(dumpCount, "dump", "dumps");
    if (loop.length) {
      const last = Math.max(...kept.map((k) => k.at));
      text += ", " + positionText(loop[0].at) + " to " + positionText(last).replace(/^after /, "");
    }
  } else {
    text = counted(dumpCount, "moment", "moments") + " recorded" + (loop.length > 1
      ? ", from " + momentText(loop[0]) + " to " + momentText(loop[loop.length - 1])
      : loop.length ? ", " + momentText(loop[0]) : "");
  }
  if (kept.length < dumpCount) {
    const error = kept.some((k) => k.moment === "error") ? ", the error" : "";
    text += "; the heap is kept at " + kept.length + " of them (" + (ofStressTest
      ? "the start, the final dump" + error + " and every " + ordinal(data.step) + " of the loop's from the first"
      : "the first, every " + ordinal(data.step) + " moment, the last" + error) + ")";
  }
  if (data.statistics.width > 1) {
    text += "; the plots show every dump, " + data.statistics.width + " dumps to a point";
  }
  return text + ".";
}

const ordinal = (n) => n + (n % 10 === 1 && n % 100 !== 11 ? "st" : n % 10 === 2 && n % 100 !== 12 ? "nd" :
  n % 10 === 3 && n % 100 !== 13 ? "rd" : "th");

// The report at the top, and the things it names, each a link that chooses its block.
function showError() {
  if (data.error === null) {
    return;
  }
  $("error").hidden = false;
  $("error-report").textContent = data.error.report;
  const list = $("error-facts");
  for (const fact of data.error.facts) {
    const item = document.createElement("li");
    item.textContent = factText(fact);
    const node = factNode(fact);
    if (node !== null && errorDump() !== null) {
      const button = document.createElement("button");
      button.type = "button";
      button.className = "link";
      button.textContent = "show node " + node;
      button.addEventListener("click", () => {
        go(errorDump(), true);
        choose(blocksOf(state.dump).byNode.get(node));
      });
      item.append(" ", button);
    }
    list.append(item);
  }
}

function blockFactText(f) {
  return "node " + f.node + ": " + hex(f.start) + " + " + f.size + ", serial " + f.serial +
    (f.comment === null ? ", no comment" : ', "' + f.comment + '"');
}

function factText(f) {
  switch (f.role) {
    case "pointer":
      return "the refused pointer" + (f.address !== undefined ? " at " + hex(f.address) : ", outside the simulated memory") +
        (f.header !== undefined ? ", its header holding " + f.header : "");
    case "here": return (f.serial === 0 ? "the released block at its header, " : "the block at its header, ") +
      blockFactText(f);
    case "named": return "the block its header names, " + blockFactText(f);
    case "below": return "the block below its header (the likely writer past its end), " + blockFactText(f);
    case "check": return "the node the check found broken: " + (f.node >= 0 ? "node " + f.node + ", " : "") + f.verdict;
    case "guarded": return "the block whose guard bytes changed, " + blockFactText(f) + ", the first changed byte at " +
      hex(f.address);
    default: return f.role + (f.node !== undefined ? ": node " + f.node : "");
  }
}

const factNode = (f) => f.node !== undefined && f.node >= 0 ? f.node : null;

// The kept dump of the error's snapshot, null when the run has none.
function errorDump() {
  if (data.error === null || data.error.dump === null) {
    return null;
  }
  const i = keptOfDump.get(data.error.dump);
  return i === undefined ? null : i;
}
