import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeCore } from '../../test-utils/fakeCore';
import { render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import de from '../i18n/locales/de';
import { ErrorDialog } from './ErrorDialog';

beforeEach(() => {
  installFakeCore();
});

const MISSING = 'Failed to open file: No such file or directory (os error 2)';

const show = (message: string, storage?: FakeStorage) =>
  render(<ErrorDialog opened title="An error occurred" message={message} onClose={() => {}} />, {
    storage,
  });

describe('ErrorDialog', () => {
  it('explains a common cause and keeps the core text below as the detail', async () => {
    show(MISSING);
    expect(await screen.findByTestId('error-explanation')).toHaveTextContent(
      /does not exist\. It may have been moved/,
    );
    expect(screen.getByTestId('error-detail')).toHaveTextContent(MISSING);
  });

  it("explains in the user's language but leaves the detail untranslated", async () => {
    show(MISSING, new FakeStorage({ locale: 'de' }));
    expect(await screen.findByText(de.errorCauseMissing)).toBeInTheDocument();
    expect(screen.getByTestId('error-detail')).toHaveTextContent(MISSING);
  });

  it('explains a failure without a known cause in general words above its text', async () => {
    show('Hash task failed: worker ended abnormally');
    expect(await screen.findByTestId('error-detail')).toHaveTextContent(
      'Hash task failed: worker ended abnormally',
    );
    expect(screen.getByTestId('error-explanation')).toHaveTextContent(
      'Tarnvell could not finish this. What the system reported follows.',
    );
  });

  it('shows a notice as its text alone', async () => {
    render(
      <ErrorDialog
        opened
        title="No updates"
        message="You are up to date"
        onClose={() => {}}
        notice
      />,
    );
    expect(await screen.findByTestId('error-detail')).toHaveTextContent('You are up to date');
    expect(screen.queryByTestId('error-explanation')).toBeNull();
  });
});
