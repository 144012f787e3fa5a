import { readFileSync } from 'node:fs';
import react from '@vitejs/plugin-react';
import postcssPresetMantine from 'postcss-preset-mantine';
import { defineConfig } from 'vitest/config';

const readText = (path: string) => readFileSync(new URL(path, import.meta.url), 'utf8');

// The version is written once, in project() of the top-level CMakeLists.txt; the page reads it
// from there so `npm run build` alone agrees with the native build. package.json keeps a copy
// because npm wants one, and a copy that drifts stops every build and test run here.
function projectVersion(): string {
  const found = readText('../CMakeLists.txt').match(/project\(\s*tarnvell\s+VERSION\s+([\d.]+)/);
  if (!found?.[1]) throw new Error('no project(tarnvell VERSION ...) in ../CMakeLists.txt');
  const packaged = JSON.parse(readText('./package.json')).version;
  if (packaged !== found[1]) {
    throw new Error(
      `ui/package.json has version ${packaged}, CMakeLists.txt has ${found[1]}: ` +
        `run npm version ${found[1]} --no-git-tag-version in ui/`,
    );
  }
  return found[1];
}

export default defineConfig({
  plugins: [react()],
  define: {
    __TARNVELL_VERSION__: JSON.stringify(projectVersion()),
  },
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
