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
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./test-utils/setup.ts'],
    globals: false,
    css: false,
  },
});
