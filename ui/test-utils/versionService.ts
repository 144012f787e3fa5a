/** A version-service answer for a stubbed global fetch. */
export function serviceAnswer(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, statusText: status === 200 ? 'OK' : '' });
}
