// TeX to SVG for the question view, bundled into one script that runs inside QJSEngine.
// The host creates the object `KalvoMathJax` on the global object before evaluating this
// script; the script adds `convert(tex, display)` and `reset()` to it.
import {mathjax} from 'mathjax-full/js/mathjax.js';
import {TeX} from 'mathjax-full/js/input/tex.js';
import {SVG} from 'mathjax-full/js/output/svg.js';
import {liteAdaptor} from 'mathjax-full/js/adaptors/liteAdaptor.js';
import {RegisterHTMLHandler} from 'mathjax-full/js/handlers/html.js';
import {AllPackages} from 'mathjax-full/js/input/tex/AllPackages.js';

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);

// noerrors and noundefined would draw a broken formula as its source instead of saying
// what is wrong with it.
const packages = AllPackages.filter((name) => name !== 'noerrors' && name !== 'noundefined');

const tex = new TeX({
  packages,
  // Bounds on macro expansion, so a self-referencing \def cannot run away.
  maxMacros: 1000,
  maxBuffer: 5 * 1024,
  // A parse error is reported to the host instead of being drawn as an error box.
  formatError: (jax, err) => {
    throw err;
  },
});
const svg = new SVG({fontCache: 'none'});
const doc = mathjax.document('', {InputJax: tex, OutputJax: svg});

function convert(source, display) {
  try {
    const container = doc.convert(String(source), {display: !!display, em: 16, ex: 8, containerWidth: 1280});
    const node = adaptor.firstChild(container);
    return {
      svg: adaptor.outerHTML(node),
      width: adaptor.getAttribute(node, 'width') || '',
      height: adaptor.getAttribute(node, 'height') || '',
      style: adaptor.getAttribute(node, 'style') || '',
    };
  } catch (err) {
    return {error: String((err && err.message) || err)};
  } finally {
    doc.clear();
  }
}

// After a conversion that the host stopped half-way: the equation's numbering and the
// document's list of math may be left as they were at the stop.
function reset() {
  tex.reset();
  doc.clear();
}

KalvoMathJax.convert = convert;
KalvoMathJax.reset = reset;
