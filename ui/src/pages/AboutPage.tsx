export default function AboutPage() {
  return <div data-testid="about-page">About</div>;
}
