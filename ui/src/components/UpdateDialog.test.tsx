import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeNative, openedUrls } from '../../test-utils/fakeNative';
import { act, render, screen, userEvent, waitFor } from '../../test-utils/render';
import type { UpdateInfo } from '../lib/update/fetchUpdateInfo';
import { UpdateDialog } from './UpdateDialog';

const DOWNLOAD = 'https://downloads.example/tarnvell.deb';
const INFO = 'https://www.example/notes';

function offer(links: Partial<UpdateInfo>): UpdateInfo {
  return {
    updateAvailable: true,
    platformSupported: true,
    downloadUrl: null,
    infoUrl: null,
    version: 'v3.0.1',
    ...links,
  };
}

function setup(update: UpdateInfo | null) {
  const onClose = vi.fn();
  const onError = vi.fn();
  render(<UpdateDialog update={update} onClose={onClose} onError={onError} />);
  return { onClose, onError };
}

function buttons() {
  return screen.queryAllByRole('button').filter((b) => b.dataset.testid?.startsWith('update-'));
}

beforeEach(() => {
  fakeNative();
});

describe('UpdateDialog', () => {
  it('says which version is available', async () => {
    setup(offer({ downloadUrl: DOWNLOAD }));
    expect(await screen.findByText('Update available')).toBeInTheDocument();
    expect(
      screen.getByText('Version v3.0.1 is now available. Would you like to download this version?'),
    ).toBeInTheDocument();
  });

  it.each([
    ['both links', { downloadUrl: DOWNLOAD, infoUrl: INFO }, ['Cancel', 'Information', 'Download']],
    ['a download link', { downloadUrl: DOWNLOAD }, ['Cancel', 'Download']],
    ['an information link', { infoUrl: INFO }, ['Cancel', 'Information']],
    ['no link', {}, ['OK']],
  ])('with %s offers %j', async (_label, links, labels) => {
    setup(offer(links));
    await screen.findByText('Update available');
    expect(buttons().map((b) => b.textContent)).toEqual(labels);
  });

  it('styles the dismiss button by whether there is a link', async () => {
    setup(offer({ infoUrl: INFO }));
    const dismiss = await screen.findByTestId('update-dismiss');
    expect(dismiss).toHaveAttribute('data-variant', 'default');
    expect(screen.getByTestId('update-information')).toHaveAttribute('data-variant', 'light');
  });

  it('uses a filled OK when there is nothing to open', async () => {
    setup(offer({}));
    expect(await screen.findByTestId('update-dismiss')).toHaveAttribute('data-variant', 'filled');
  });

  it.each([[null], [{ ...offer({ downloadUrl: DOWNLOAD }), updateAvailable: false }]])(
    'stays closed for %j',
    (update) => {
      setup(update);
      expect(screen.queryByText('Update available')).not.toBeInTheDocument();
    },
  );

  it('opens the information page and stays open', async () => {
    const { onClose, onError } = setup(offer({ infoUrl: INFO, downloadUrl: DOWNLOAD }));
    await userEvent.click(await screen.findByTestId('update-information'));
    await waitFor(() => expect(openedUrls()).toEqual([INFO]));
    expect(onClose).not.toHaveBeenCalled();
    expect(onError).not.toHaveBeenCalled();
  });

  it('closes and reports when the information page cannot be opened', async () => {
    fakeNative({ openUrl: () => Promise.reject(new Error('No handler for https')) });
    const { onClose, onError } = setup(offer({ infoUrl: INFO }));
    await userEvent.click(await screen.findByTestId('update-information'));
    await waitFor(() => expect(onError).toHaveBeenCalledWith('Error: No handler for https'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('opens the download and closes', async () => {
    const { onClose, onError } = setup(offer({ downloadUrl: DOWNLOAD }));
    await userEvent.click(await screen.findByTestId('update-download'));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(openedUrls()).toEqual([DOWNLOAD]);
    expect(onError).not.toHaveBeenCalled();
  });

  it('reports a failed download and closes all the same', async () => {
    fakeNative({ openUrl: () => Promise.reject(new Error('denied')) });
    const { onClose, onError } = setup(offer({ downloadUrl: DOWNLOAD }));
    await userEvent.click(await screen.findByTestId('update-download'));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(onError).toHaveBeenCalledWith('Error: denied');
  });

  it('hands over one link at a time across both buttons', async () => {
    let release = () => {};
    fakeNative({
      openUrl: () =>
        new Promise((resolve) => {
          release = () => resolve(null);
        }),
    });
    const { onClose } = setup(offer({ infoUrl: INFO, downloadUrl: DOWNLOAD }));
    const information = await screen.findByTestId('update-information');
    const download = screen.getByTestId('update-download');
    await userEvent.click(information);
    await userEvent.click(information);
    await userEvent.click(download);
    expect(openedUrls()).toEqual([INFO]);
    // The ignored Download click must not close the dialog either.
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => release());
    await userEvent.click(download);
    expect(openedUrls()).toEqual([INFO, DOWNLOAD]);
  });

  it('calls onClose on Escape', async () => {
    const { onClose } = setup(offer({ downloadUrl: DOWNLOAD }));
    await screen.findByText('Update available');
    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalled();
  });
});
