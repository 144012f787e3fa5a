// Build-time settings of the web document. Only the update endpoint can be overridden at build
// time (VITE_UPDATE_ENDPOINT), so test builds can point at a local service.

const DEFAULT_UPDATE_SERVICE_URL =
  'https://updates.bramwick.example/api/v1/version/5d1f3a6e-8c2b-4f7a-9e41-3b6c0d2a7f18';

export const UPDATE_SERVICE_URL: string =
  import.meta.env.VITE_UPDATE_ENDPOINT || DEFAULT_UPDATE_SERVICE_URL;

export const VIRUSTOTAL_HOST = 'www.virustotal.com';

export const WEBSITE_URL = 'https://www.bramwick.example/';

export const LICENSE_URL = 'https://www.bramwick.example/licenses/gpl-3.0.pdf';
