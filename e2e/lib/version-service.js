// A stand-in for the maker's version service, on the loopback port the test build asks
// (TARNVELL_TEST_UPDATE_PORT, the same TEST_UPDATE_PORT make built the host with).
import { createServer } from 'node:http';

export const UPDATE_PORT = Number(process.env.TARNVELL_TEST_UPDATE_PORT ?? 47613);
export const UPDATE_PATH = '/api/v1/version/5d1f3a6e-8c2b-4f7a-9e41-3b6c0d2a7f18';

/**
 * A version service on 127.0.0.1 only. `reply` is what it answers next: `{ status,
 * statusText, body, delayMs }` where a body that is not a string is sent as JSON. Every
 * request is recorded in `requests`.
 */
export async function startVersionService(reply) {
  const service = { requests: [], reply };
  const server = createServer((request, response) => {
    service.requests.push({ method: request.method, url: request.url, headers: request.headers });
    const { status = 200, statusText, body = '', delayMs = 0 } = service.reply;
    setTimeout(() => answer(response, status, statusText, body), delayMs);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(UPDATE_PORT, '127.0.0.1', resolve);
  });
  service.close = () =>
    new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    });
  return service;
}

function answer(response, status, statusText, body) {
  if (response.destroyed) return;
  // The page's origin is the program's own scheme, so the answer must admit any origin.
  response.writeHead(status, statusText, {
    'content-type': 'application/json',
    'access-control-allow-origin': '*',
  });
  response.end(typeof body === 'string' ? body : JSON.stringify(body));
}
