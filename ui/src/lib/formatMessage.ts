// Fills the placeholders of a message text ("{x}", "{len}", ...). Each placeholder occurs once in
// a text, so only its first occurrence is replaced; values are inserted literally, so a "$" in an
// algorithm name or version can never be read as a replacement pattern.

export function formatMessage(
  template: string,
  values: Readonly<Record<string, string | number>>,
): string {
  let text = template;
  for (const [name, value] of Object.entries(values)) {
    text = text.replace(`{${name}}`, () => String(value));
  }
  return text;
}
