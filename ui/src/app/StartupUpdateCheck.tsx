export function StartupUpdateCheck() {
  return null;
}
