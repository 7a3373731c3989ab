// ---- who owns the heap: the blocks by comment, every block, finding one --------------------------

// The use of the dump on show per comment: blocks and bytes in use, free blocks and their bytes;
// in the order --summary gives (the comments' bytes, the blocks without one last).
function commentRows(blocks) {
  const rows = new Map();
  for (const b of blocks.list) {
    let row = rows.get(b.commentIndex);
    if (!row) {
      row = { index: b.commentIndex, comment: b.comment === null ? "(none)" : b.comment, blocks: 0, bytes: 0,
        freeBlocks: 0, freeBytes: 0 };
      rows.set(b.commentIndex, row);
    }
    if (b.inUse) {
      row.blocks += 1;
      row.bytes += b.size;
    } else {
      row.freeBlocks += 1;
      row.freeBytes += b.size;
    }
  }
  return [...rows.values()].sort((a, b) => summaryOrder(a.index) - summaryOrder(b.index));
}

// Comments by their bytes, the blocks without one after them all.
const summaryOrder = (index) => index < 0 ? comments.length : index;

const commentTable = sortableTable($("comment-table"), {
  key: "comment",
  descendingFirst: ["blocks", "bytes", "freeBlocks", "freeBytes"],
  rows: () => commentRows(blocksOf(state.dump)),
  value: (row, key) => key === "comment" ? summaryOrder(row.index) : row[key],
  cells: (row) => [row.comment, String(row.blocks), String(row.bytes), String(row.freeBlocks), String(row.freeBytes)],
  isOn: (row) => row.index === state.comment,
  onRow: (row) => chooseComment(row.index === state.comment ? -2 : row.index),
});

function showComments(blocks) {
  commentTable.draw();
  if (state.comment === -2) {
    $("comment-count").textContent = "Choose a comment to mark every block that carries it.";
    return;
  }
  const carrying = blocks.list.filter((b) => b.commentIndex === state.comment);
  const inUse = carrying.filter((b) => b.inUse).length;
  $("comment-count").textContent = (state.comment < 0 ? "No comment" : '"' + comments[state.comment] + '"') + ": " +
    counted(carrying.length, "block carries", "blocks carry") + " it at this dump, " + inUse + " in use, " +
    (carrying.length - inUse) + " free.";
}

const blockTable = sortableTable($("block-table"), {
  key: "start",
  descendingFirst: ["size", "serial"],
  rows: () => blocksOf(state.dump).list.slice(),
  value: (b, key) => key === "comment" ? summaryOrder(b.commentIndex) : b[key],
  cells: (b) => [String(b.node), hex(b.start).padStart(5, "0"), String(b.size), String(b.serial),
    b.comment === null ? "(none)" : b.comment, b.verdict],
  isOn: (b) => state.chosen !== null && sameBlock(b, state.chosen),
  onRow: (b) => choose(b),
});

// Drawn only while it is open: a dump has hundreds of blocks.
function showBlockTable() {
  if ($("blocks").open) {
    blockTable.draw();
  }
}
$("blocks").addEventListener("toggle", showBlockTable);

// Finding blocks in the dump on show: by serial (exact), by address (the block that holds it), by
// comment (every block whose comment holds the text, in any letter case). The finds are marked
// and the first is chosen.
function findBlocks(blocks) {
  if (state.found === null) {
    return [];
  }
  const { by, text } = state.found;
  if (by === "serial") {
    const serial = Number(text);
    return blocks.byAddress.filter((b) => b.inUse && b.serial === serial);
  }
  if (by === "address") {
    const b = blockHolding(blocks, parseInt(text, 16));
    return b ? [b] : [];
  }
  const lower = text.toLowerCase();
  return blocks.byAddress.filter((b) => b.comment !== null && b.comment.toLowerCase().includes(lower));
}

function showFound(found) {
  $("find-result").textContent = state.found === null ? "" : found.length === 0 ? "no block in this dump" :
    counted(found.length, "block", "blocks") + " found" + (found.length > 1 ? ", marked" : "");
}

$("find").addEventListener("submit", (event) => {
  event.preventDefault();
  const by = $("find-by").value;
  const text = $("find-text").value.trim();
  const valid = by === "serial" ? /^\d+$/.test(text) : by === "address" ? /^(0x)?[0-9a-f]+$/i.test(text) : text !== "";
  if (!valid) {
    $("find-result").textContent = by === "comment" ? "a comment's text, or part of it" :
      by === "serial" ? "a serial is a decimal number" : "an address is hexadecimal";
    return;
  }
  state.found = { by, text: by === "address" ? text.replace(/^0x/i, "") : text };
  const found = findBlocks(blocksOf(state.dump));
  if (found.length) {
    choose(found[0], true);
  } else {
    changed(true);
  }
});

$("find-clear").addEventListener("click", () => {
  state.found = null;
  $("find-text").value = "";
  changed(true);
});
