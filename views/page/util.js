// ---- small helpers ---------------------------------------------------------------------------

const $ = (id) => document.getElementById(id);
const hex = (n) => n.toString(16);
const SVG = "http://www.w3.org/2000/svg";

// A text made safe for markup written as a string.
function escapeMarkup(text) {
  return String(text).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

// "1 block", "2 blocks".
const counted = (n, one, many) => n + " " + (n === 1 ? one : many);

// A table row of cells (texts), with classes for the cells given as "number" where they are.
function tableRow(cells, numeric) {
  const row = document.createElement("tr");
  cells.forEach((cell, i) => {
    const td = document.createElement("td");
    td.textContent = cell;
    if (numeric && numeric[i]) {
      td.className = "number";
    }
    row.append(td);
  });
  return row;
}

// A table whose headings sort its rows: `rows()` gives the row objects, `cells(row)` their cells,
// `key` the first sort key; a click on a heading sorts by its data-key, a second one reverses.
// `onRow(row)` is told of a click on a row; `isOn(row)` marks rows as chosen.
function sortableTable(table, options) {
  const sort = { key: options.key, descending: !!options.descending };
  const numeric = [...table.tHead.rows[0].cells].map((th) => th.classList.contains("number"));
  for (const th of table.tHead.rows[0].cells) {
    th.addEventListener("click", () => {
      const key = th.dataset.key;
      sort.descending = sort.key === key ? !sort.descending : options.descendingFirst.includes(key);
      sort.key = key;
      draw();
    });
  }
  function compare(a, b) {
    const x = options.value(a, sort.key);
    const y = options.value(b, sort.key);
    const order = typeof x === "number" && typeof y === "number" ? x - y : String(x).localeCompare(String(y));
    return sort.descending ? -order : order;
  }
  function draw() {
    for (const th of table.tHead.rows[0].cells) {
      th.setAttribute("aria-sort", th.dataset.key === sort.key ? (sort.descending ? "descending" : "ascending") : "none");
    }
    const rows = options.rows();
    if (sort.key !== null) {
      rows.sort(compare);
    }
    const body = document.createElement("tbody");
    for (const r of rows) {
      const tr = tableRow(options.cells(r), numeric);
      if (options.isOn && options.isOn(r)) {
        tr.className = "on";
      }
      tr.addEventListener("click", () => options.onRow(r));
      body.append(tr);
    }
    table.tBodies[0].replaceWith(body);
  }
  return { draw, sort };
}
