import { describe, expect, it, vi } from 'vitest';
import { render, screen, userEvent } from '../../test-utils/render';
import type { UpdateInfo } from '../lib/update/fetchUpdateInfo';
import { UpdateCheckDialogs } from './UpdateCheckDialogs';

const NONE = { downloadUrl: null, infoUrl: null, version: '3.1.0' };

function setup(result: UpdateInfo | null, error: string | null = null) {
  const handlers = { onClearResult: vi.fn(), onClearError: vi.fn(), onError: vi.fn() };
  render(<UpdateCheckDialogs result={result} error={error} {...handlers} />);
  return handlers;
}

describe('UpdateCheckDialogs', () => {
  it('shows nothing before a check has an outcome', () => {
    setup(null);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it.each([
    [true, 'No updates available', 'You are using the latest version of Tarnvell.'],
    [false, 'No build available', 'No build is available for this platform.'],
  ])('platformSupported %s shows %j', async (platformSupported, title, message) => {
    const { onClearResult } = setup({ ...NONE, updateAvailable: false, platformSupported });
    expect(await screen.findByText(title)).toBeInTheDocument();
    expect(screen.getByText(message)).toBeInTheDocument();
    expect(screen.queryByText('Update available')).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(onClearResult).toHaveBeenCalledTimes(1);
  });

  it('shows the update dialog for an update only', async () => {
    setup({
      ...NONE,
      updateAvailable: true,
      platformSupported: true,
      infoUrl: 'https://x.example/',
    });
    expect(await screen.findByText('Update available')).toBeInTheDocument();
    expect(screen.queryByText('No updates available')).not.toBeInTheDocument();
  });

  it('shows a failure under the error title', async () => {
    const { onClearError } = setup(null, 'TimeoutError: The operation timed out.');
    expect(await screen.findByText('An error occurred')).toBeInTheDocument();
    expect(screen.getByText('TimeoutError: The operation timed out.')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(onClearError).toHaveBeenCalledTimes(1);
  });
});
