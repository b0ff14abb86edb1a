import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { giveFirstScreenClicks } from './firstScreenClicks';

// Puts App into the page document once, at load, in place of the first screen
// the document carries (the same markup, painted before this script ran), at
// once rather than at React's next turn, and gives it the clicks made on the
// first screen meanwhile.
export function mountApp(): void {
  const root = document.getElementById('root');
  if (!root) return;
  const app = createRoot(root);
  flushSync(() => app.render(<App />));
  root.removeAttribute('data-first-screen');
  giveFirstScreenClicks(root);
}

mountApp();
