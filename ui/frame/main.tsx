import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import './page.css';

// Puts App into the page document once, at load, in place of the first screen
// the document carries (the same markup, painted while this script loads). At
// once, not at React's next turn: by the time the document has loaded, what a
// click reaches is App.
export function mountApp(): void {
  const root = document.getElementById('root');
  if (!root) return;
  const app = createRoot(root);
  flushSync(() => app.render(<App />));
}

mountApp();
