// ---- links into the page -------------------------------------------------------------------------

// "#iteration=N" (the stress test), "#operation=N" or "#moment=N" (a recorder) names the dump at
// that position, "#dump=start", "#dump=error" and "#dump=final" the others, "#dump=D" the D-th
// dump of the run; "&node=K" or "&serial=S" chooses a block there, "&compare=M" (a position or a
// name as above) compares with another dump, "&from=A&to=B" draws the addresses A to B
// (hexadecimal), and "&comment=TEXT" marks the blocks of a comment ("(none)": those without one).
// A dump the page did not keep opens the kept one nearest to it, and the note says so.
function findPosition(value, notes) {
  if (/^\d+$/.test(value)) {
    const n = Number(value);
    let best = null;
    kept.forEach((k, i) => {
      const loop = k.moment === "iteration" || k.moment === "record";
      if (k.moment === "start" || k.moment === "final") {
        return;
      }
      const distance = Math.abs(k.at - n);
      const bestDistance = best === null ? Infinity : Math.abs(kept[best].at - n);
      if (distance < bestDistance || (distance === bestDistance && loop)) {
        best = i;
      }
    });
    if (best !== null && kept[best].at !== n) {
      notes.push("no kept dump " + positionText(n) + "; this is the nearest kept one");
    }
    return best;
  }
  return findNamed(value, notes);
}

function findNamed(name, notes) {
  if (/^\d+$/.test(name)) {
    const d = Number(name) - 1;
    const i = nearestKept(d);
    if (kept.length && kept[i].dump !== d) {
      notes.push("the page did not keep dump " + name + "; this is the nearest kept one");
    }
    return kept.length ? i : null;
  }
  const at = kept.findIndex((k) => k.moment === name);
  if (at < 0) {
    notes.push("this run has no " + name + " dump");
    return null;
  }
  return at;
}

function readHash() {
  const params = new URLSearchParams(location.hash.slice(1));
  const notes = [];
  let index = null;
  if (params.has(positionKey)) {
    index = findPosition(params.get(positionKey), notes);
  } else if (params.has("dump")) {
    index = findNamed(params.get("dump"), notes);
  } else if (location.hash.length <= 1 && errorDump() !== null) {
    index = errorDump();
  }
  if (index !== null) {
    state.dump = index;
  }
  const blocks = blocksOf(state.dump);
  state.chosen = null;
  if (params.has("node")) {
    const b = blocks.byNode.get(Number(params.get("node")));
    if (b) {
      state.chosen = b;
    } else {
      notes.push("node " + params.get("node") + " holds no block at this dump");
    }
  } else if (params.has("serial")) {
    const serial = Number(params.get("serial"));
    const b = blocks.list.find((x) => x.inUse && x.serial === serial);
    if (b) {
      state.chosen = b;
    } else {
      notes.push("no block in use has serial " + params.get("serial") + " at this dump");
    }
  } else if (location.hash.length <= 1 && index !== null && index === errorDump()) {
    state.chosen = errorChoice(blocks);
  }
  state.compare = params.has("compare") ? findPosition(params.get("compare"), notes) : null;
  state.comment = commentNamed(params.get("comment"));
  readRange(params);
  $("note").textContent = notes.join("; ");
  findLives();
  render();
}

// The block the error report names first (the likely culprit), in the error's snapshot.
function errorChoice(blocks) {
  for (const fact of data.error.facts) {
    const node = factNode(fact);
    if (node !== null && blocks.byNode.has(node)) {
      return blocks.byNode.get(node);
    }
  }
  return null;
}

function commentNamed(text) {
  if (text === null) {
    return -2;
  }
  return text === "(none)" ? -1 : comments.indexOf(text) >= 0 ? comments.indexOf(text) : -2;
}

function readRange(params) {
  const from = parseInt(params.get("from"), 16);
  const to = parseInt(params.get("to"), 16);
  if (Number.isFinite(from) && Number.isFinite(to) && from < to) {
    zoom(from, to);
  } else {
    zoom(regionStart, openingEnd());
  }
  const chosen = chosenBlock(blocksOf(state.dump));
  if (chosen) {
    reveal(chosen);
  }
}

// The link of what the page shows, as the address the browser shows.
function writeHash() {
  const k = kept[state.dump];
  const params = new URLSearchParams();
  const named = (i) => kept[i].moment === "iteration" || kept[i].moment === "record" ? String(kept[i].at) : kept[i].moment;
  if (k.moment === "iteration" || k.moment === "record") {
    params.set(positionKey, String(k.at));
  } else {
    params.set("dump", k.moment);
  }
  const chosen = chosenBlock(blocksOf(state.dump));
  if (chosen) {
    params.set("node", String(chosen.node));
  }
  if (state.compare !== null) {
    params.set("compare", named(state.compare));
  }
  if (state.from !== regionStart || state.to !== openingEnd()) {
    params.set("from", hex(state.from));
    params.set("to", hex(state.to));
  }
  if (state.comment !== -2) {
    params.set("comment", state.comment < 0 ? "(none)" : comments[state.comment]);
  }
  history.replaceState(null, "", "#" + params.toString());
}

window.addEventListener("hashchange", readHash);
