// A pane of lines that draws only the lines in view (and a few around
// them), each of one height, so that a listing of a million lines or a
// line of fifty megabytes costs the page no more than a short one: the
// lines come from a source, asked only for the lines drawn, and a line is
// drawn up to its first longLine characters.
export const longLine = 2000;

// The part of a text drawn, and what says the rest is not.
export function cutLine(text) {
  if (text.length <= longLine) return [text, ''];
  return [text.slice(0, longLine), ` … (${text.length} characters in all)`];
}

// The lines of a text, line i from starts[i] to the line end before
// starts[i + 1].
export function textSource(text, starts) {
  const end = (i) => Math.max(starts[i], starts[i + 1] - 1);
  return {
    count: Math.max(0, starts.length - 1),
    line: (i) => {
      const size = end(i) - starts[i];
      if (size <= longLine) return [text.slice(starts[i], end(i)), ''];
      return [text.slice(starts[i], starts[i] + longLine), ` … (${size} characters in all)`];
    },
    full: (i) => text.slice(starts[i], end(i)),
  };
}

// The lines of UTF-8 bytes, offsets of bytes in starts: only the lines
// drawn are decoded, and of a long line its start.
const utf8 = new TextDecoder();
export function bytesSource(bytes, starts) {
  const end = (i) => Math.max(starts[i], starts[i + 1] - 1);
  return {
    count: Math.max(0, starts.length - 1),
    line: (i) => {
      const size = end(i) - starts[i];
      if (size <= longLine) return [utf8.decode(bytes.subarray(starts[i], end(i))), ''];
      const shown = utf8.decode(bytes.subarray(starts[i], starts[i] + longLine)).slice(0, longLine);
      return [shown, ` … (${size} bytes in all)`];
    },
    full: (i) => utf8.decode(bytes.subarray(starts[i], end(i))),
  };
}

export const noLines = { count: 0, line: () => ['', ''], full: () => '' };

// A pane's line i, its parts put in by fill; a long line's note of what
// is left out after them.
export function lineElement(i, more, fill) {
  const div = document.createElement('div');
  div.className = 'line';
  div.dataset.i = i;
  fill(div);
  if (more) {
    const rest = document.createElement('span');
    rest.className = 'more';
    rest.textContent = more;
    div.appendChild(rest);
  }
  return div;
}

// An empty line keeps its height.
export const shownText = (shown) => (shown === '' ? '\u200b' : shown);

export function textLine(i, [shown, more]) {
  return lineElement(i, more, (div) => { div.textContent = shownText(shown); });
}

export class LinePane {
  // element: the scrolled box; draw(i, text) makes line i's element
  constructor(element, { lineHeight = 16, draw = textLine, overscan = 30 } = {}) {
    this.element = element;
    this.lineHeight = lineHeight;
    this.draw = draw;
    this.overscan = overscan;
    this.source = noLines;
    this.marked = new Set();
    this.drawn = [0, 0];
    element.textContent = '';
    this.spacer = document.createElement('div');
    this.spacer.className = 'spacer';
    this.window = document.createElement('div');
    this.window.className = 'window';
    this.spacer.appendChild(this.window);
    element.appendChild(this.spacer);
    this.tail = document.createElement('div');
    this.tail.className = 'tail';
    element.appendChild(this.tail);
    element.addEventListener('scroll', () => this.schedule());
    if (typeof ResizeObserver !== 'undefined') new ResizeObserver(() => this.schedule()).observe(element);
  }

  get count() {
    return this.source.count;
  }

  // The lines of a source (textSource, bytesSource); an optional text after them.
  set(source, tail = '') {
    this.source = source;
    this.marked.clear();
    this.spacer.style.height = source.count * this.lineHeight + 'px';
    this.tail.textContent = tail;
    this.render();
  }

  schedule() {
    if (this.queued) return;
    this.queued = true;
    requestAnimationFrame(() => {
      this.queued = false;
      this.render();
    });
  }

  // The lines in view, drawn again.
  render() {
    const top = this.element.scrollTop - this.spacer.offsetTop;
    const first = Math.max(0, Math.min(this.count, Math.floor(top / this.lineHeight) - this.overscan));
    const shown = Math.ceil((this.element.clientHeight || 600) / this.lineHeight);
    const last = Math.min(this.count, first + shown + 2 * this.overscan);
    this.window.style.top = first * this.lineHeight + 'px';
    const fragment = document.createDocumentFragment();
    for (let i = first; i < last; i++) {
      const el = this.draw(i, this.source.line(i));
      if (this.marked.has(i)) el.classList.add('marked');
      fragment.appendChild(el);
    }
    this.window.textContent = '';
    this.window.appendChild(fragment);
    this.drawn = [first, last];
  }

  elementOf(i) {
    return i >= this.drawn[0] && i < this.drawn[1] ? this.window.children[i - this.drawn[0]] : null;
  }

  // Brings line i into view, near the pane's top, when it is out of view;
  // only the pane scrolls, never the page.
  reveal(i) {
    const top = this.spacer.offsetTop + i * this.lineHeight;
    const el = this.element;
    if (top < el.scrollTop || top + this.lineHeight > el.scrollTop + el.clientHeight) {
      el.scrollTop = Math.max(0, top - 2 * this.lineHeight);
      this.render();
    }
  }

  mark(indices, scroll) {
    for (const i of indices) {
      this.marked.add(i);
      const el = this.elementOf(i);
      if (el) el.classList.add('marked');
    }
    if (scroll && indices.length) this.reveal(indices.reduce((a, b) => Math.min(a, b)));
  }

  clearMarks() {
    for (const i of this.marked) {
      const el = this.elementOf(i);
      if (el) el.classList.remove('marked');
    }
    this.marked.clear();
  }

  // Every line, each with its line end, and the text after them.
  text() {
    let s = '';
    for (let i = 0; i < this.count; i++) s += this.source.full(i) + '\n';
    return s + this.tail.textContent;
  }
}
