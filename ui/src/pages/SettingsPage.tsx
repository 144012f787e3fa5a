export default function SettingsPage() {
  return <div data-testid="settings-page">Settings</div>;
}
