// Renders each MusicXML file named on the command line with Verovio and prints, for each,
// the pages it made and every message Verovio logged. Exit 1 when any file logged an
// error or could not be loaded. Usage: node render_check.mjs FILE.musicxml...
import fs from 'node:fs';
import createVerovioModule from 'verovio/wasm';
import { VerovioToolkit } from 'verovio/esm';
import { enableLog, LOG_WARNING } from 'verovio/esm';

const VerovioModule = await createVerovioModule();
enableLog(LOG_WARNING, VerovioModule);
// Verovio logs through the console; what it says while a file loads and renders is kept.
let captured = [];
for (const name of ['log', 'warn', 'error', 'info']) {
  const original = console[name];
  console[name] = (...args) => (captured ? captured.push(args.join(' ')) : original(...args));
}
const report = (line) => process.stdout.write(line + '\n');
let failed = false;
for (const file of process.argv.slice(2)) {
  captured = [];
  const toolkit = new VerovioToolkit(VerovioModule);
  toolkit.setOptions({ inputFrom: 'musicxml' });
  const loaded = toolkit.loadData(fs.readFileSync(file, 'utf8'));
  let pages = 0;
  if (loaded) {
    pages = toolkit.getPageCount();
    for (let p = 1; p <= pages; ++p) toolkit.renderToSVG(p);
  }
  const lines = captured.concat(toolkit.getLog().split('\n')).map((l) => l.trim()).filter((l) => l);
  const errors = lines.filter((line) => /error/i.test(line));
  if (!loaded || errors.length > 0) failed = true;
  report(`${file}: ${loaded ? 'loaded' : 'NOT LOADED'}, ${pages} pages, ${errors.length} errors, ` +
         `${lines.length - errors.length} warnings`);
  for (const line of lines) report('  ' + line);
  toolkit.destroy();
}
process.exit(failed ? 1 : 0);
