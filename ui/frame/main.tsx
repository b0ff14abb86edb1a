import { createRoot } from 'react-dom/client';
import { App } from './App';
import './page.css';

// Puts App into the page document once, at load.
export function mountApp(): void {
  const root = document.getElementById('root');
  if (root) createRoot(root).render(<App />);
}

mountApp();
