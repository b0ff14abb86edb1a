// The page's entry: the style sheet and this. The document carries the first
// screen as markup (frame/firstScreen.tsx), so the window paints it before the
// page's script is even fetched; after that first paint the script loads and
// mountApp puts App in its place, handing it any click made meanwhile.
import './page.css';
import { keepFirstScreenClicks } from './firstScreenClicks';

let started = false;
function start(): void {
  if (started) return;
  started = true;
  void import('./main');
}

const root = document.getElementById('root');
if (root) keepFirstScreenClicks(root);
if (document.visibilityState !== 'visible' || typeof PerformanceObserver === 'undefined') {
  start(); // a hidden page paints nothing
} else {
  new PerformanceObserver(start).observe({ type: 'paint', buffered: true });
  setTimeout(start, 500); // an engine that reports no paint
}
