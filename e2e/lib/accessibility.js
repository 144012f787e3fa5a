// The axe-core audit of what the window shows: the library is read from the suite's own
// dependencies and run inside the page, and only the violations that keep a screen-reader or
// keyboard user from the page count (impact serious or critical).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const AXE_SOURCE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

/** The serious and critical violations on the page now, each as "rule: target, target". */
export async function seriousViolations(driver) {
  const present = await driver.executeScript('return typeof window.axe === "object"');
  if (!present) await driver.executeScript(AXE_SOURCE);
  const violations = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.axe
      .run(document, { resultTypes: ['violations'] })
      .then((result) => done(result.violations.map((v) => ({
        id: v.id,
        impact: v.impact,
        targets: v.nodes.slice(0, 5).map((node) => node.target.join(' ')),
      }))), (error) => done([{ id: 'axe-failed', impact: 'critical', targets: [String(error)] }]));`);
  return violations
    .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
    .map((violation) => `${violation.id}: ${violation.targets.join(', ')}`);
}
