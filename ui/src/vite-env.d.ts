/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_UPDATE_ENDPOINT?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
