// ---- the run's data ----------------------------------------------------------------------------

const data = JSON.parse(document.getElementById("heap-data").textContent);
const kept = data.kept;
const texts = data.texts;
const comments = data.comments; // every comment of a kept dump's lines, in the order of its bytes
const series = data.statistics.series;
const buckets = data.statistics.at.length;
const dumpCount = data.dumps;
const regionStart = data.region.start;
const regionEnd = data.region.end;
const byKind = data.colouring === "kinds";
const ofStressTest = data.axis === "iterations";
// The key of a link that names a dump by its position: the iterations of the stress test's loop,
// the operations of the heap that a recorder counted, or the moment's number of a recorder's.
const positionKey = { iterations: "iteration", operations: "operation" }[data.axis] || "moment";

// What the page shows: the kept dump (an index into `kept`), the chosen block (its node, serial
// and start, so that another dump can show the same block), the block pointed at (a node of the
// dump on show), the chosen comment (an index into `comments`, -2 for none chosen, -1 for the
// blocks without one), the range of addresses drawn, the dump compared with (an index into
// `kept`, or null), the blocks found, and whether the keys moved the block pointed at (and to
// which block's start).
const state = {
  dump: 0, chosen: null, pointed: null, comment: -2, from: regionStart, to: regionEnd,
  compare: null, found: null, keyed: false, keyedAt: regionStart,
};

// The PC's dump line of a block, "%3d: %05lx %c %6ld %5u   %3d %3d  %-17s %s", written from its
// fields as the program writes it.
const pad = (value, width) => String(value).padStart(width);
function lineOf(b) {
  return pad(b.node, 3) + ": " + hex(b.start).padStart(5, "0") + " " + (b.serial !== 0 ? "+" : "-") + " " +
    pad(b.size, 6) + " " + pad(b.serial, 5) + "   " + pad(b.next, 3) + " " + pad(b.prev, 3) + "  " +
    b.verdict.padEnd(17) + " " + (b.comment === null ? "" : b.comment);
}

const isOk = (verdict) => verdict.startsWith("OK");
const sameBlock = (a, b) => a.serial === b.serial && a.start === b.start;
const blockKey = (b) => b.serial + ":" + b.start;

// A kept dump's blocks, parsed once: a record per ring node in address order, ';' between them,
// of the kind letter and, ',' between them, the node, its size, serial and the index of its
// texts; then what the order does not give: "a" and the start in hexadecimal when the block does
// not start where the one before it ends (the region's start for the first), "n" and "p" and the
// next and prev node when they are not the records after and before it, round the ring.
const parsed = new Map();
function blocksOf(index) {
  let blocks = parsed.get(index);
  if (blocks) {
    return blocks;
  }
  const byAddress = [];
  const byNode = new Map();
  const text = kept[index].blocks;
  let end = regionStart;
  for (const record of text === "" ? [] : text.split(";")) {
    const f = record.slice(1).split(",");
    const t = texts[Number(f[3])];
    const b = {
      kind: record[0], node: Number(f[0]), start: end, size: Number(f[1]), serial: Number(f[2]),
      next: null, prev: null, verdict: t.verdict, comment: t.comment === null ? null : comments[t.comment],
      commentIndex: t.comment === null ? -1 : t.comment, order: byAddress.length,
    };
    for (const field of f.slice(4)) {
      const value = field.slice(1);
      if (field[0] === "a") {
        b.start = parseInt(value, 16);
      } else {
        b[field[0] === "n" ? "next" : "prev"] = Number(value);
      }
    }
    b.inUse = b.serial !== 0;
    b.damaged = !isOk(b.verdict);
    end = b.start + b.size;
    byAddress.push(b);
    byNode.set(b.node, b);
  }
  byAddress.forEach((b, i) => {
    b.next = b.next !== null ? b.next : byAddress[(i + 1) % byAddress.length].node;
    b.prev = b.prev !== null ? b.prev : byAddress[(i + byAddress.length - 1) % byAddress.length].node;
  });
  const list = byAddress.slice().sort((a, b) => a.node - b.node);
  let largest = null;
  for (const b of byAddress) {
    if (!b.inUse && (largest === null || b.size > largest.size)) {
      largest = b;
    }
  }
  blocks = { list, byNode, byAddress, largest };
  parsed.set(index, blocks);
  return blocks;
}

// The block of the dump on show that a chosen block names: the same block (serial and start), or
// for a free one the free block at its start.
function chosenBlock(blocks) {
  if (state.chosen === null) {
    return undefined;
  }
  return blocks.byAddress.find((b) => sameBlock(b, state.chosen));
}

// The block of this dump whose bytes hold address a.
const blockHolding = (blocks, a) => blocks.byAddress.find((b) => a >= b.start && a < b.start + b.size);

// How the page names a dump: the recorder's label, or the stress test's moments.
function momentText(k) {
  if (k.label !== null) {
    return k.label;
  }
  switch (k.moment) {
    case "start": return "start: the heap as loading the language file left it";
    case "iteration": return "after " + k.at + " iterations";
    case "error": return ofStressTest ? "snapshot at point of error:  " + k.at + " iterations" : "at the error";
    case "record": return "moment " + k.at;
    default: return "final: the test blocks released";
  }
}

// A short name of a kept dump, for lists.
function shortName(k) {
  if (k.label !== null) {
    return k.label;
  }
  return k.moment === "iteration" ? "after " + k.at + " iterations" : k.moment;
}

// A position of the run as the axis counts it: "after 4096 iterations", "moment 12".
const positionText = (at) => data.axis === "moments" ? "moment " + at : "after " + at + " " + data.axis;

const keptOfDump = new Map(kept.map((k, i) => [k.dump, i]));

// The kept dump nearest to dump d of the run.
function nearestKept(d) {
  let best = 0;
  kept.forEach((k, i) => {
    if (Math.abs(k.dump - d) < Math.abs(kept[best].dump - d)) {
      best = i;
    }
  });
  return best;
}

const fragmentationOf = (s) => s.free_bytes === 0 ? 0 : 1 - s.largest_free / s.free_bytes;

// The comments' colours when blocks are coloured by comment: a colour per comment in the order of
// their bytes, grey for the blocks without one.
const palette = ["#4e79a7", "#f28e2b", "#59a14f", "#b07aa1", "#edc948", "#76b7b2", "#9c755f", "#ff9da7",
  "#bcbd22", "#17becf"];
const commentColour = (index) => index < 0 ? "#8a8f96" : palette[index % palette.length];
