import { defineConfig, type Plugin } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { fileURLToPath } from 'node:url';

const coreWasm = fileURLToPath(new URL('../build/wasm/orvo_core.mjs', import.meta.url));

// The fonts are asked for with the page, while its script is parsed, not when the first
// text in each face is laid out: the diagram's first layout (its names, technologies and
// descriptions use three of the faces) otherwise waited some 100 ms for them at start-up.
function preloadFonts(): Plugin {
  return {
    name: 'orvo-preload-fonts',
    transformIndexHtml: {
      order: 'post',
      handler(_html, { bundle }) {
        return Object.keys(bundle ?? {})
          .filter((file) => file.endsWith('.woff2'))
          .sort()
          .map((file) => ({
            tag: 'link',
            attrs: {
              rel: 'preload',
              as: 'font',
              type: 'font/woff2',
              crossorigin: '',
              href: `./${file}`,
            },
            injectTo: 'head' as const,
          }));
      },
    },
  };
}

// The page is served by the program at app://main/ from the files in dist/.
export default defineConfig({
  plugins: [svelte(), preloadFonts()],
  base: './',
  resolve: { alias: { '@orvo/core-wasm': coreWasm } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
  },
});
