// The link opener's call, loaded on first use so the page starts without it.
// "plugin:opener|open_url" {url} asks the system's default browser to open the
// address; the program refuses one outside its opener allow-list.
import { invoke } from './bridge';

export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}
