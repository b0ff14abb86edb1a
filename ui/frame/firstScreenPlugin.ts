import { createServer, type Plugin } from 'vite';

const emptyRoot = '<div id="root"></div>';

// Build only: renders the first screen (frame/firstScreen.tsx) with the page's
// own components and mode and puts it into the page document's root.
export function firstScreen(): Plugin {
  let root = '';
  let mode = '';
  let configFile: string | undefined;
  return {
    name: 'keldra-first-screen',
    apply: 'build',
    configResolved(config) {
      root = config.root;
      mode = config.mode;
      configFile = config.configFile;
    },
    async transformIndexHtml(html) {
      if (!html.includes(emptyRoot)) throw new Error(`index.html has no ${emptyRoot}`);
      const server = await createServer({
        root,
        mode,
        configFile,
        appType: 'custom',
        logLevel: 'warn',
        server: { middlewareMode: true, hmr: false, ws: false },
      });
      try {
        const { firstScreenMarkup } = (await server.ssrLoadModule('/frame/firstScreen.tsx')) as {
          firstScreenMarkup: () => string;
        };
        // marked until App has taken its place (tests wait for that)
        return html.replace(emptyRoot, `<div id="root" data-first-screen>${firstScreenMarkup()}</div>`);
      } finally {
        await server.close();
      }
    },
  };
}
