/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_UPDATE_ENDPOINT?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}

/** The program's version from project() in CMakeLists.txt, defined by vite.config.ts. */
declare const __TARNVELL_VERSION__: string;
