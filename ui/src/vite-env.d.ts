/// <reference types="vite/client" />

/** The program's version from project() in CMakeLists.txt, defined by vite.config.ts. */
declare const __TARNVELL_VERSION__: string;
