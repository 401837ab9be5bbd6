import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { fileURLToPath } from 'node:url';

const coreWasm = fileURLToPath(new URL('../build/wasm/orvo_core.mjs', import.meta.url));

// The page is served by the program at app://main/ from the files in dist/.
export default defineConfig({
  plugins: [svelte()],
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
