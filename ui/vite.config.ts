import react from '@vitejs/plugin-react';
import postcssPresetMantine from 'postcss-preset-mantine';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [react()],
  base: '/',
  css: {
    postcss: {
      plugins: [postcssPresetMantine()],
    },
  },
  build: {
    // The native core embeds the repository-level dist/ as its asset table.
    outDir: '../dist',
    emptyOutDir: true,
    // Served from inside the program, not over a network: one larger main chunk costs nothing.
    chunkSizeWarningLimit: 1024,
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./test-utils/setup.ts'],
    globals: false,
    css: false,
    // The build machine is shared; a timeout only has to catch a hang, not measure speed.
    testTimeout: 20_000,
  },
});
