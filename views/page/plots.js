// ---- the plots over the run ---------------------------------------------------------------------

// Each plot draws its series over the run's buckets of dumps (a bucket is one dump while the run
// has no more dumps than buckets): at each bucket a stroke from its first value through its least
// and most to its last, so no peak between two points is lost. Under the plot, the run's position
// (iterations or moments) at round values; a tick for each kept dump, a line at the error and at
// the dump on show; under the pointer, the bucket's values.
const plotSize = { width: 560, height: 150, left: 64, right: 10, top: 10, bottom: 30 };
const plotInner = { width: plotSize.width - plotSize.left - plotSize.right, height: plotSize.height - plotSize.top - plotSize.bottom };
const bucketWidth = data.statistics.width;
const atOf = data.statistics.at;

// A series of a statistic, with the dumps' own values for the kept ones; fragmentation is kept in
// millionths.
function line(name, colour, statistic) {
  const v = series[statistic];
  const scale = statistic === "fragmentation" ? (x) => x / 1e6 : (x) => x;
  const values = {};
  for (const part of ["first", "last", "least", "most"]) {
    values[part] = v[part].map(scale);
  }
  return { name, colour, values, exact: (k) => scale(k.statistics[statistic]) };
}

// The bytes in use of one comment's blocks (an index into `comments`, -1 for none) in a kept dump.
function commentBytes(index) {
  return (k) => blocksOf(kept.indexOf(k)).list.reduce((sum, b) => sum + (b.inUse && b.commentIndex === index ? b.size : 0), 0);
}

const plots = [
  { title: "bytes in use", series: [line("in use", "#2f6fba", "bytes_in_use")] },
  { title: "free bytes and the largest free block", series: [
    line("free", "#8a8a8a", "free_bytes"), line("largest free", "#00695c", "largest_free")] },
  { title: "blocks in use and free blocks", series: [
    line("in use", "#2f6fba", "blocks_in_use"), line("free", "#8a8a8a", "free_blocks")] },
  { title: "fragmentation (1 \u2212 largest free / free bytes)", fixed: 3, series: [
    line("fragmentation", "#6a1b9a", "fragmentation")] },
  { title: "spare nodes, and the fewest since the start", series: [
    line("spare", "#e8891c", "spare_nodes"), line("fewest", "#8a8a8a", "lowest_spare")] },
];
if (data.statistics.comments.length > 0) {
  const lines = data.statistics.comments.map((c, i) => ({
    name: c.comment === null ? "(none)" : c.comment, colour: palette[i % palette.length], values: c.bytes,
    exact: commentBytes(c.comment === null ? -1 : comments.indexOf(c.comment)) }));
  if (data.statistics.other_comments !== null) {
    lines.push({ name: "(other comments)", colour: "#8a8f96", values: data.statistics.other_comments, exact: null });
  }
  plots.push({ title: "bytes in use by comment, the " + counted(data.statistics.comments.length, "largest", "largest"),
    series: lines });
}
if (series.damaged.most.some((v) => v > 0)) {
  plots.push({ title: "damaged nodes (a verdict other than OK)", series: [line("damaged", "#d50000", "damaged")] });
}

const plotX = (bucket) => plotSize.left + (buckets > 1 ? bucket / (buckets - 1) : 0.5) * plotInner.width;
const bucketAt = (x) => Math.max(0, Math.min(buckets - 1, Math.round((x - plotSize.left) / plotInner.width * (buckets - 1))));
const bucketOfDump = (d) => Math.min(buckets - 1, Math.floor(d / bucketWidth));

function seriesPath(values, y) {
  const parts = [];
  for (let i = 0; i < buckets; ++i) {
    const x = plotX(i).toFixed(1);
    parts.push((i === 0 ? "M" : "L") + x + "," + y(values.first[i]));
    if (bucketWidth > 1) {
      parts.push("L" + x + "," + y(values.least[i]), "L" + x + "," + y(values.most[i]), "L" + x + "," + y(values.last[i]));
    }
  }
  return parts.join(" ");
}

// Values of 1, 2 or 5 times a power of ten, about `count` of them over [from, to].
function roundStep(from, to, count) {
  const raw = Math.max(1, (to - from) / count);
  const power = Math.pow(10, Math.floor(Math.log10(raw)));
  return [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
}

const shortNumber = (v) => v >= 1e6 && v % 1e5 === 0 ? v / 1e6 + "M" : v >= 1e4 && v % 100 === 0 ? v / 1e3 + "k" : String(v);

// Where position v of the run stands on the x axis, between the buckets around it.
function positionX(v) {
  let i = 0;
  while (i + 1 < buckets && atOf[i + 1] <= v) {
    ++i;
  }
  if (i + 1 >= buckets || atOf[i + 1] === atOf[i]) {
    return plotX(i);
  }
  return plotX(i) + (plotX(i + 1) - plotX(i)) * (v - atOf[i]) / (atOf[i + 1] - atOf[i]);
}

function axisMarkup() {
  const bottom = plotSize.top + plotInner.height;
  const out = ['<line class="axis" x1="' + plotSize.left + '" x2="' + plotSize.left + '" y1="' + plotSize.top + '" y2="' + bottom + '"></line>',
    '<line class="axis" x1="' + plotSize.left + '" x2="' + (plotSize.width - plotSize.right) + '" y1="' + bottom + '" y2="' + bottom + '"></line>'];
  if (buckets > 1 && atOf[buckets - 1] > atOf[0]) {
    const step = roundStep(atOf[0], atOf[buckets - 1], 5);
    for (let v = Math.ceil(atOf[0] / step) * step; v <= atOf[buckets - 1]; v += step) {
      const x = positionX(v).toFixed(1);
      out.push('<line class="axis" x1="' + x + '" x2="' + x + '" y1="' + bottom + '" y2="' + (bottom + 4) + '"></line>',
        '<text x="' + x + '" y="' + (bottom + 15) + '" text-anchor="middle">' + shortNumber(v) + "</text>");
    }
  }
  out.push('<text x="' + (plotSize.width - plotSize.right) + '" y="' + (bottom + 27) + '" text-anchor="end">' + data.axis + "</text>");
  for (const k of kept) {
    const x = plotX(bucketOfDump(k.dump)).toFixed(1);
    out.push('<line class="kept" x1="' + x + '" x2="' + x + '" y1="' + (bottom - 3) + '" y2="' + bottom + '"></line>');
  }
  const error = errorDump();
  if (error !== null) {
    const x = plotX(bucketOfDump(kept[error].dump)).toFixed(1);
    out.push('<line class="error-line" x1="' + x + '" x2="' + x + '" y1="' + plotSize.top + '" y2="' + bottom + '"></line>');
  }
  return out.join("");
}

function drawPlots() {
  const holder = $("plots");
  const axis = axisMarkup();
  for (const plot of plots) {
    let most = 0;
    for (const s of plot.series) {
      most = Math.max(most, ...s.values.most);
    }
    plot.most = most > 0 ? most : 1;
    const scale = plotInner.height / plot.most;
    const y = (v) => (plotSize.top + plotInner.height - v * scale).toFixed(1);
    const label = (v) => plot.fixed ? v.toFixed(plot.fixed) : String(Math.round(v));
    const svg = [
      '<text x="' + (plotSize.left - 6) + '" y="' + (plotSize.top + 8) + '" text-anchor="end">' + label(plot.most) + "</text>",
      '<text x="' + (plotSize.left - 6) + '" y="' + (plotSize.top + plotInner.height) + '" text-anchor="end">0</text>',
      axis,
    ];
    for (const s of plot.series) {
      svg.push('<path class="series" stroke="' + s.colour + '" d="' + seriesPath(s.values, y) + '"></path>');
    }
    svg.push('<line class="marker" y1="' + plotSize.top + '" y2="' + (plotSize.top + plotInner.height) + '"></line>',
      '<line class="hover" y1="' + plotSize.top + '" y2="' + (plotSize.top + plotInner.height) + '" visibility="hidden"></line>');
    const figure = document.createElement("figure");
    figure.innerHTML = "<figcaption>" + escapeMarkup(plot.title) + '</figcaption><p class="legend muted">' +
      plot.series.map((s) => '<span><i class="swatch" style="background: ' + s.colour + '"></i>' + escapeMarkup(s.name) + "</span>").join("") +
      '</p><p class="reading"></p>';
    const element = document.createElementNS(SVG, "svg");
    element.setAttribute("viewBox", "0 0 " + plotSize.width + " " + plotSize.height);
    element.setAttribute("role", "img");
    element.setAttribute("aria-label", plot.title);
    element.innerHTML = svg.join("");
    figure.insertBefore(element, figure.querySelector(".reading"));
    const bucketUnder = (event) => {
      const box = element.getBoundingClientRect();
      return bucketAt((event.clientX - box.left) * plotSize.width / box.width);
    };
    element.addEventListener("pointermove", (event) => readOut(plot, bucketUnder(event)));
    element.addEventListener("pointerleave", () => readOut(plot, null));
    element.addEventListener("click", (event) => go(nearestKept(bucketUnder(event) * bucketWidth), true));
    plot.element = element;
    plot.reading = figure.querySelector(".reading");
    holder.append(figure);
  }
  $("over-run-note").textContent = bucketWidth > 1
    ? "(every dump, " + bucketWidth + " dumps to a point: each stroke runs from the first value through the least and the most to the last; a line marks this dump; a click goes to the kept dump there)"
    : "(every dump; a line marks this one; a click goes to the kept dump there)";
}

// Under the pointer: the bucket's dumps and each series' values there.
function readOut(plot, bucket) {
  const hover = plot.element.querySelector(".hover");
  if (bucket === null) {
    hover.setAttribute("visibility", "hidden");
    markPlot(plot);
    return;
  }
  const x = plotX(bucket).toFixed(1);
  hover.setAttribute("x1", x);
  hover.setAttribute("x2", x);
  hover.setAttribute("visibility", "visible");
  const first = bucket * bucketWidth;
  const last = Math.min(dumpCount, first + bucketWidth) - 1;
  const value = (v) => plot.fixed ? v.toFixed(plot.fixed) : String(v);
  const where = bucketWidth === 1 ? "dump " + (first + 1) + ", " + positionText(atOf[bucket])
    : "dumps " + (first + 1) + "-" + (last + 1) + ", from " + positionText(atOf[bucket]);
  plot.reading.textContent = where + ": " + plot.series.map((s) => s.name + " " + (bucketWidth === 1 ? value(s.values.first[bucket])
    : value(s.values.least[bucket]) + "-" + value(s.values.most[bucket]) + " (last " + value(s.values.last[bucket]) + ")")).join(", ");
}

// The line at the dump on show, and its values (exact: the kept dump's own).
function markPlot(plot) {
  const k = kept[state.dump];
  const x = plotX(bucketOfDump(k.dump)).toFixed(1);
  const marker = plot.element.querySelector(".marker");
  marker.setAttribute("x1", x);
  marker.setAttribute("x2", x);
  const value = (v) => plot.fixed ? v.toFixed(plot.fixed) : String(v);
  plot.reading.textContent = "this dump: " + plot.series.filter((s) => s.exact !== null)
    .map((s) => s.name + " " + value(s.exact(k))).join(", ");
}

// Until they are drawn, there is nothing to mark.
function markPlots() {
  for (const plot of plots) {
    if (plot.element) {
      markPlot(plot);
    }
  }
}
