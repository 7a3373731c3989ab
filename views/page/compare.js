// ---- what changed between two dumps --------------------------------------------------------------

// The blocks in use of the dump on show against those of the dump compared with: two are the same
// block when their serial and start agree. A block of the dump on show whose serial stood in use
// at another start then is one that moved (a serial comes back after 65535 allocations, so across
// that many a pair may be two blocks); the others are added; the blocks then that are neither
// still there nor moved were released.
function changesBetween(then, now) {
  const before = new Map();
  for (const b of then.list) {
    if (b.inUse) {
      before.set(blockKey(b), b);
    }
  }
  const bySerial = new Map();
  for (const b of before.values()) {
    bySerial.set(b.serial, b);
  }
  const of = new Map();
  const added = [];
  const moved = [];
  const stayed = new Set();
  for (const b of now.list) {
    if (!b.inUse) {
      continue;
    }
    if (before.has(blockKey(b))) {
      stayed.add(blockKey(b));
      continue;
    }
    const earlier = bySerial.get(b.serial);
    if (earlier && !now.list.some((c) => c.inUse && sameBlock(c, earlier))) {
      moved.push({ block: b, from: earlier });
      stayed.add(blockKey(earlier));
      of.set(b.node, "moved");
    } else {
      added.push(b);
      of.set(b.node, "added");
    }
  }
  const released = [...before.values()].filter((b) => !stayed.has(blockKey(b)));
  return { added, moved, released, of };
}

// Blocks and bytes in use per comment, then and now.
function commentChanges(then, now) {
  const rows = new Map();
  const add = (b, which) => {
    let row = rows.get(b.commentIndex);
    if (!row) {
      row = { index: b.commentIndex, comment: b.comment === null ? "(none)" : b.comment,
        blocks: [0, 0], bytes: [0, 0] };
      rows.set(b.commentIndex, row);
    }
    row.blocks[which] += 1;
    row.bytes[which] += b.size;
  };
  then.list.filter((b) => b.inUse).forEach((b) => add(b, 0));
  now.list.filter((b) => b.inUse).forEach((b) => add(b, 1));
  return [...rows.values()].sort((a, b) => summaryOrder(a.index) - summaryOrder(b.index));
}

function showChanges(changes, then, now) {
  $("changes").hidden = changes === null;
  if (changes === null) {
    $("compare-summary").textContent = "";
    return;
  }
  const other = kept[state.compare];
  const bytes = (list) => list.reduce((sum, b) => sum + b.size, 0);
  const delta = now.list.filter((b) => b.inUse).reduce((s, b) => s + b.size, 0) -
    then.list.filter((b) => b.inUse).reduce((s, b) => s + b.size, 0);
  const summary = counted(changes.added.length, "block", "blocks") + " added (" + bytes(changes.added) + " bytes), " +
    changes.released.length + " released (" + bytes(changes.released) + " bytes), " + changes.moved.length +
    " moved; bytes in use " + (delta >= 0 ? "+" : "") + delta;
  $("compare-summary").textContent = summary;
  $("changes-title").textContent = "What changed since " + shortName(other) + ": " + summary;
  const body = document.createElement("tbody");
  for (const row of commentChanges(then, now)) {
    const change = row.bytes[1] - row.bytes[0];
    const tr = tableRow([row.comment, String(row.blocks[0]), String(row.blocks[1]), String(row.bytes[0]),
      String(row.bytes[1]), (change > 0 ? "+" : "") + change], [false, true, true, true, true, true]);
    tr.addEventListener("click", () => chooseComment(row.index));
    body.append(tr);
  }
  $("change-comments").tBodies[0].replaceWith(body);
  const list = document.createElement("tbody");
  const add = (what, b, where) => {
    const tr = tableRow([what, String(b.node), where, String(b.size), String(b.serial),
      b.comment === null ? "(none)" : b.comment], [false, false, false, true, true, false]);
    if (what !== "released") {
      tr.addEventListener("click", () => choose(b));
    }
    list.append(tr);
  };
  changes.added.forEach((b) => add("added", b, hex(b.start)));
  changes.moved.forEach((m) => add("moved", m.block, hex(m.from.start) + " \u2192 " + hex(m.block.start)));
  changes.released.forEach((b) => add("released", b, hex(b.start)));
  $("change-list").tBodies[0].replaceWith(list);
}

const comparer = $("compare");
kept.forEach((k, i) => {
  const option = document.createElement("option");
  option.value = String(i);
  option.textContent = "dump " + (k.dump + 1) + ": " + shortName(k);
  comparer.append(option);
});
comparer.addEventListener("change", () => {
  state.compare = comparer.value === "" ? null : Number(comparer.value);
  changed(true);
});
