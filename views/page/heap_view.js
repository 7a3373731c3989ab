// ---- the heap by address -------------------------------------------------------------------------

// The picture is drawn in the page's own pixels (its width is the element's), so its labels keep
// their size on any screen: rows of a power of two bytes each, as few as fit the range in
// `geometry.rows`, the address of each row's start at its left.
const view = $("heap-view");
const geometry = { left: 52, right: 6, top: 4, row: 14, gap: 4, rows: 32 };

// The picture's width, measured when the page opens and whenever the element's size changes, so
// that drawing never waits for the browser to lay the page out.
let viewWidth = 880;
const measuredWidth = () => Math.max(240, Math.floor(view.clientWidth || 880));

function layout() {
  const span = state.to - state.from;
  let perRow = 1;
  while (perRow * geometry.rows < span) {
    perRow *= 2;
  }
  return { perRow, rows: Math.ceil(span / perRow), width: viewWidth, inner: viewWidth - geometry.left - geometry.right };
}

const rowTop = (row) => geometry.top + row * (geometry.row + geometry.gap);

// The rectangles of the bytes [start, end) within the range drawn, cut at the row ends: emit(x,
// y, w, last) for each, `last` on the piece that ends at `end`.
function pieces(start, end, lay, emit) {
  let at = Math.max(start, state.from);
  const stop = Math.min(end, lay.rowsEnd);
  while (at < stop) {
    const row = Math.floor((at - state.from) / lay.perRow);
    const rowStart = state.from + row * lay.perRow;
    const pieceEnd = Math.min(stop, rowStart + lay.perRow);
    const x = geometry.left + (at - rowStart) * lay.inner / lay.perRow;
    const w = Math.max(1, (pieceEnd - at) * lay.inner / lay.perRow);
    emit(x, rowTop(row), w, pieceEnd === end);
    at = pieceEnd;
  }
}

function rectMarkup(cls, x, y, w, extra) {
  return '<rect class="' + cls + '" x="' + x.toFixed(2) + '" y="' + y + '" width="' + w.toFixed(2) +
    '" height="' + geometry.row + '"' + (extra || "") + "></rect>";
}

// An outline around a block's pieces, of the class given (chosen, pointed, fact, ...).
function ringMarkup(b, cls, lay) {
  const out = [];
  pieces(b.start, b.start + b.size, lay, (x, y, w) => {
    out.push('<rect class="ring ' + cls + '" x="' + (x - 1).toFixed(2) + '" y="' + (y - 1) + '" width="' +
      (w + 2).toFixed(2) + '" height="' + (geometry.row + 2) + '"></rect>');
  });
  return out.join("");
}

const patterns = '<defs><pattern id="hatch" patternUnits="userSpaceOnUse" width="6" height="6" ' +
  'patternTransform="rotate(45)"><rect width="6" height="6" fill="#fff" opacity="0.35"></rect>' +
  '<rect width="3" height="6" fill="#d50000" opacity="0.85"></rect></pattern>' +
  '<pattern id="outside" patternUnits="userSpaceOnUse" width="5" height="5" patternTransform="rotate(45)">' +
  '<rect width="5" height="5" fill="#f4f4f4"></rect><rect width="1" height="5" fill="#c9d1d9"></rect></pattern></defs>';

// The blocks, each with a gap after its end (so neighbours stay apart), the space past the region
// hatched, the damage hatched in red over its block.
function blocksMarkup(blocks, lay, marks) {
  const out = [];
  for (let r = 0; r < lay.rows; ++r) {
    out.push('<text x="' + (geometry.left - 6) + '" y="' + (rowTop(r) + geometry.row - 3) + '" text-anchor="end">' +
      hex(state.from + r * lay.perRow) + "</text>");
  }
  for (const b of blocks.byAddress) {
    if (b.start >= lay.rowsEnd || b.start + b.size <= state.from) {
      continue;
    }
    let cls = "block k-" + (byKind || !b.inUse ? b.kind : "c");
    if (marks.comment(b)) {
      cls += " marked";
    }
    if (marks.found.has(b.node)) {
      cls += " found";
    }
    const fill = byKind || !b.inUse ? "" : ' fill="' + commentColour(b.commentIndex) + '"';
    pieces(b.start, b.start + b.size, lay, (x, y, w, last) => {
      out.push(rectMarkup(cls, x, y, last && w > 2 ? w - 1 : w, ' data-node="' + b.node + '"' + fill));
    });
  }
  if (lay.rowsEnd > regionEnd) {
    pieces(regionEnd, lay.rowsEnd, lay, (x, y, w) => out.push(rectMarkup("outside", x, y, w)));
  }
  for (const b of blocks.byAddress) {
    if (b.damaged) {
      pieces(b.start, b.start + b.size, lay, (x, y, w) => out.push(rectMarkup("damage", x, y, w)));
    }
  }
  return out.join("");
}

// The outlines over the blocks: the comparison's changes, the largest free block, the error's
// facts and the chosen block.
function marksMarkup(blocks, lay, marks) {
  const out = [];
  if (marks.changes) {
    for (const b of marks.changes.released) {
      out.push(ringMarkup(b, "released", lay));
    }
    for (const b of blocks.byAddress) {
      const change = marks.changes.of.get(b.node);
      if (change) {
        out.push(ringMarkup(b, change, lay));
      }
    }
  }
  if (blocks.largest) {
    pieces(blocks.largest.start, blocks.largest.start + blocks.largest.size, lay, (x, y, w) => {
      out.push('<rect class="largest" x="' + x.toFixed(2) + '" y="' + (y + geometry.row - 4) + '" width="' +
        w.toFixed(2) + '" height="4"></rect>');
    });
  }
  for (const node of marks.facts) {
    const b = blocks.byNode.get(node);
    if (b) {
      out.push(ringMarkup(b, "fact", lay));
    }
  }
  const chosen = chosenBlock(blocks);
  if (chosen) {
    out.push(ringMarkup(chosen, "chosen", lay), ringMarkup(chosen, "chosen-inner", lay));
  }
  return out.join("");
}

let drawn = null; // the layout and blocks last drawn, for the pointer and the keys

function drawHeap(blocks, marks) {
  const lay = layout();
  lay.rowsEnd = state.from + lay.rows * lay.perRow;
  const height = geometry.top * 2 + lay.rows * (geometry.row + geometry.gap);
  view.setAttribute("viewBox", "0 0 " + lay.width + " " + height);
  view.setAttribute("height", String(height));
  view.innerHTML = patterns + '<g id="g-blocks">' + blocksMarkup(blocks, lay, marks) + "</g>" +
    '<g id="g-marks">' + marksMarkup(blocks, lay, marks) + '</g><g id="g-pointed"></g><g id="g-band"></g>';
  view.classList.toggle("choosing", marks.choosing);
  drawn = { lay, blocks };
  drawPointed();
  $("zoom-from").value = hex(state.from);
  $("zoom-to").value = hex(state.to);
}

function drawPointed() {
  const b = drawn && state.pointed !== null ? drawn.blocks.byNode.get(state.pointed) : undefined;
  view.querySelector("#g-pointed").innerHTML = b ? ringMarkup(b, "pointed", drawn.lay) : "";
}

// The address under a point of the picture, within the range drawn.
function addressAt(event) {
  const box = view.getBoundingClientRect();
  const lay = drawn.lay;
  const x = (event.clientX - box.left) * lay.width / box.width - geometry.left;
  const y = (event.clientY - box.top) * lay.width / box.width - geometry.top;
  const row = Math.max(0, Math.min(lay.rows - 1, Math.floor(y / (geometry.row + geometry.gap))));
  const part = Math.max(0, Math.min(1, x / lay.inner));
  return Math.min(state.to, Math.round(state.from + row * lay.perRow + part * lay.perRow));
}

const nodeAt = (target) => {
  const node = target && target.getAttribute ? target.getAttribute("data-node") : null;
  return node === null ? null : Number(node);
};

function zoom(from, to) {
  from = Math.max(regionStart, Math.min(from, regionEnd));
  to = Math.max(regionStart, Math.min(to, regionEnd));
  if (to - from < 16) {
    to = Math.min(regionEnd, from + 16);
    from = Math.max(regionStart, to - 16);
  }
  state.from = from;
  state.to = to;
}

// ---- pointing, choosing, dragging ----------------------------------------------------------------

// A press and release without moving chooses the block pressed on (a mouse click or a tap); a
// drag across the picture draws its band and zooms onto it. The pointer is captured only once a
// drag begins, so a click's release still names the block under it.
let drag = null;
let lastPointer = null;

view.addEventListener("pointerdown", (event) => {
  if (event.button !== 0 || !drawn) {
    return;
  }
  drag = { id: event.pointerId, x: event.clientX, at: addressAt(event), node: nodeAt(event.target), moved: false };
});

view.addEventListener("pointermove", (event) => {
  lastPointer = { x: event.clientX, y: event.clientY };
  if (drag) {
    if (!drag.moved && Math.abs(event.clientX - drag.x) > 4) {
      drag.moved = true;
      view.setPointerCapture(drag.id);
    }
    if (drag.moved) {
      drawBand(drag.at, addressAt(event));
    }
    return;
  }
  point(nodeAt(event.target));
});

view.addEventListener("pointerleave", () => {
  lastPointer = null;
  if (!drag) {
    point(null);
  }
});

view.addEventListener("pointerup", (event) => {
  const was = drag;
  drag = null;
  if (!was) {
    return;
  }
  if (was.moved) {
    const at = addressAt(event);
    zoom(Math.min(was.at, at), Math.max(was.at, at));
    changed(false);
  } else if (was.node !== null) {
    state.pointed = null; // until the pointer moves again, the panel shows the block chosen
    choose(drawn.blocks.byNode.get(was.node));
  }
});

view.addEventListener("pointercancel", () => {
  drag = null;
  view.querySelector("#g-band").innerHTML = "";
});

function drawBand(a, b) {
  const out = [];
  pieces(Math.min(a, b), Math.max(a, b), drawn.lay, (x, y, w) => out.push(rectMarkup("band", x, y, w)));
  view.querySelector("#g-band").innerHTML = out.join("");
}

function point(node) {
  if (node !== state.pointed) {
    state.pointed = node;
    drawPointed();
    showBlock();
  }
}

// After a step the block pointed at is the new dump's: the one under a pointer that stayed on the
// picture, or the one that holds the address the keys had reached; none otherwise.
function pointAgain() {
  if (lastPointer !== null) {
    state.pointed = nodeAt(document.elementFromPoint(lastPointer.x, lastPointer.y));
  } else if (state.keyed) {
    const b = blockHolding(blocksOf(state.dump), state.keyedAt);
    state.pointed = b ? b.node : null;
  } else {
    state.pointed = null;
  }
}

// ---- the keys on the picture -------------------------------------------------------------------

// Left and right move the block pointed at along the blocks in address order, panning the range
// to keep it in sight; Enter chooses it, Escape lets the chosen block go; with Shift, left and
// right step through the dumps, and Home and End go to the first and the last dump.
view.addEventListener("keydown", (event) => {
  if (!drawn) {
    return;
  }
  if (event.shiftKey && (event.key === "ArrowLeft" || event.key === "ArrowRight")) {
    step(event.key === "ArrowLeft" ? -1 : 1);
  } else if (event.key === "Home" || event.key === "End") {
    go(event.key === "Home" ? 0 : kept.length - 1, true);
  } else if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
    moveCursor(event.key === "ArrowLeft" ? -1 : 1);
  } else if (event.key === "Enter" || event.key === " ") {
    const b = state.pointed !== null ? drawn.blocks.byNode.get(state.pointed) : undefined;
    if (b) {
      choose(b);
    }
  } else if (event.key === "Escape") {
    choose(undefined);
  } else {
    return;
  }
  event.preventDefault();
});

view.addEventListener("blur", () => {
  state.keyed = false;
});

function moveCursor(by) {
  const order = drawn.blocks.byAddress;
  if (order.length === 0) {
    return;
  }
  const from = state.pointed !== null ? drawn.blocks.byNode.get(state.pointed) : chosenBlock(drawn.blocks);
  let at;
  if (from) {
    at = Math.max(0, Math.min(order.length - 1, from.order + by));
  } else {
    at = order.findIndex((b) => b.start + b.size > state.from);
    at = at < 0 ? 0 : at;
  }
  const b = order[at];
  state.keyed = true;
  state.keyedAt = b.start;
  if (b.start >= state.to || b.start + b.size <= state.from) {
    const span = state.to - state.from;
    const from = Math.max(regionStart, Math.min(regionEnd - span, b.start - Math.floor(span / 8)));
    zoom(from, from + span);
    state.pointed = b.node;
    changed(false);
    return;
  }
  point(b.node);
}
