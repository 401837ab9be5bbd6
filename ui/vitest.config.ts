import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { fileURLToPath } from 'node:url';

const coreWasm = fileURLToPath(new URL('../build/wasm/orvo_core.mjs', import.meta.url));

export default defineConfig({
  plugins: [svelte()],
  resolve: {
    alias: { '@orvo/core-wasm': coreWasm },
    conditions: ['browser'],
  },
  test: {
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**'],
    environment: 'node',
  },
});
